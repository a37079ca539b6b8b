#pragma once

// The windows of the update check: the offer of a newer version, the text
// window for change log and licence, and the progress of the downloads.

#include <QDialog>
#include <QLabel>
#include <atomic>
#include <functional>

#include "engine/Progress.h"
#include "services/UpdateInfo.h"
#include "services/WebUpdater.h"

class QProgressBar;
class QTextBrowser;

namespace pellucid::ui {

// A label drawn as a link: navy and underlined, red while the mouse is
// over it; a click calls `onClick`.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& text, QWidget* parent);
  std::function<void()> onClick;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetColor(const char* color);
};

// "New version is available": exec() gives 0 (do not update), 1 (update
// now) or 2 (view change log).
class TfmUpdatePrompt : public QDialog {
 public:
  TfmUpdatePrompt(const services::TUpdateVersion& running, const services::TUpdateVersion& found,
                  QWidget* parent = nullptr);
};

// The change log or the licence agreement of the new version.
class TfmChangeLog : public QDialog {
 public:
  enum class TUse { cuChangeLog, cuLicense };
  TfmChangeLog(TUse use, const QString& fileName, bool richText, const services::TUpdateVersion& running,
               QWidget* parent = nullptr);
  QTextBrowser* Document() const { return document_; }

 private:
  QTextBrowser* document_;
};

// The progress window of the check. Calls may come from any thread; they
// are carried out on the user-interface thread. A negative stage progress
// means "unknown": the bar runs without a share.
class TUpdateProgressDialog : public QDialog, public engine::IProgressIndicator {
 public:
  explicit TUpdateProgressDialog(QWidget* parent = nullptr);

  void SetInputFileName(const std::string& name) override;
  void SetOutputFileName(const std::string& name) override;
  void SetStageProgress(float percent) override;
  void SetStatusText(const std::string& text) override;

  // Cancel and Esc call this, then wait for Finish.
  std::function<void()> onCancel;
  // Closes the window (from any thread).
  void Finish();

 protected:
  void reject() override;

 private:
  void Post(std::function<void()> call);
  QLabel* url_;
  QLabel* target_;
  QLabel* status_;
  QProgressBar* bar_;
  bool finished_ = false;
};

// The update windows for the worker thread: each is shown on the
// user-interface thread while the worker waits.
class TQtUpdateWindows : public services::IUpdateWindows {
 public:
  explicit TQtUpdateWindows(QWidget* parent) : parent_(parent) {}
  services::TUpdatePromptResult ShowUpdatePrompt(const services::TUpdateVersion& running,
                                                 const services::TUpdateVersion& found) override;
  bool ShowChangeLog(const std::string& fileName, bool richText, const services::TUpdateVersion& running) override;
  bool ShowLicense(const std::string& fileName, bool richText) override;
  void UpdateSaved(const std::string& fileName, const std::string& folder) override;

 private:
  QWidget* parent_;
};

}  // namespace pellucid::ui

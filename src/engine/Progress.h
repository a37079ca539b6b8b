#pragma once

#include <string>
#include <vector>

namespace pellucid::engine {

// What the engine tells whoever shows its progress, and the one question it
// may ask. Every operation has a harmless default, so a caller that shows
// nothing passes the base class.
class IProgressIndicator {
 public:
  virtual ~IProgressIndicator() = default;

  struct Stage {
    std::string name;
    float weight = 100;
    int id = 0;
  };

  virtual void SetInputFileName(const std::string& /*name*/) {}
  virtual void SetOutputFileName(const std::string& /*name*/) {}
  virtual void SetStages(const std::vector<Stage>& /*stages*/) {}
  virtual void SetCurrentStage(int /*id*/) {}
  virtual void SetStageProgress(float /*percent*/) {}
  virtual void SetStatusText(const std::string& /*text*/) {}
  // Returns 6 for yes, 7 for no. Nobody to ask means no.
  virtual int AskQuestion(const std::string& /*text*/) { return kAnswerNo; }

  static constexpr int kAnswerYes = 6;
  static constexpr int kAnswerNo = 7;
};

// The batch signals as the engine sees them: whether the current document
// must be abandoned, and with which status (3 cancelled, 5 time limit,
// 6 skipped).
class IBatchSignals {
 public:
  virtual ~IBatchSignals() = default;
  virtual bool CheckBatchSignals(int& status) = 0;
};

}  // namespace pellucid::engine

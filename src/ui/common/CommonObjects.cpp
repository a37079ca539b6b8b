/*
 * Serves every window's pictures, Help menu, help pages and desktop opening through the single
 * TCommonObjects instance. Image looks an index up in kPictures and prefers the desktop theme's
 * icon. Otherwise it paints a fallback with DrawGlyph in three sizes, and it caches the result per
 * index. InsertSharedHelpMenu builds a Help menu whose actions call HelpRequest, ShellOpen,
 * ShellOpenMail or the On... hooks, and shows NotAvailableYet while a hook is unset.
 */
#include "ui/common/CommonObjects.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QUrl>

#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

// Resources of a static library are registered by hand, outside any
// namespace.
static void RegisterIconResources() { Q_INIT_RESOURCE(pellucid_icons); }

namespace pellucid::ui {

QIcon ProgramIcon() {
  // Built once on first call; the resources are registered inside so the ":/pellucid/..." paths
  // resolve before any of them is used.
  static const QIcon icon = [] {
    RegisterIconResources();
    QIcon made;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
      made.addFile(QStringLiteral(":/pellucid/%1x%1/pellucid.png").arg(size), QSize(size, size));
    return made;
  }();
  return icon;
}

namespace {

// One row of the picture table: index is an img constant, a null theme skips the theme lookup, and
// glyph 0 means nothing is drawn either.
struct Picture {
  int index;
  const char* theme;  // freedesktop icon name
  QRgb colour;        // of the drawn fallback
  char glyph;         // what the fallback shows
};

// Glyphs of the drawn pictures: letters are drawn as text; the rest are
// shapes.
constexpr char kCheckBox = 'c', kCheckedBox = 'C', kArrowUp = '^', kArrowDown = 'v', kPlus = '+',
               kCross = 'x', kPlay = '>', kFastPlay = '}', kFolder = 'F', kPage = 'P', kDot = '.';

// An index without a row shows the row just below it greyed, or nothing when that row is missing
// too (see Drawn).
const Picture kPictures[] = {
    {img::About, "help-about", 0xff2e7d32, 'P'},
    {img::OpenProject, "document-open", 0xffc77c02, kFolder},
    {img::Notice, "dialog-warning", 0xffe6a100, '!'},
    {img::Error, "dialog-error", 0xffc62828, kCross},
    {img::Information, "dialog-information", 0xff1565c0, 'i'},
    {img::Unchecked, nullptr, 0xff606060, kCheckBox},
    {img::NoImage, nullptr, 0, 0},
    {img::Help, "help-contents", 0xff1565c0, '?'},
    {img::SaveProject, "document-save", 0xff1565c0, 'S'},
    {img::Homepage, "go-home", 0xff2e7d32, 'H'},
    {img::EMail, "mail-send", 0xff6a1b9a, '@'},
    {img::Checked, nullptr, 0xff2e7d32, kCheckedBox},
    {img::AddFiles, "list-add", 0xff2e7d32, kPlus},
    {img::AddFolder, "folder-new", 0xffc77c02, kFolder},
    {img::MoveUp, "go-up", 0xff1565c0, kArrowUp},
    {img::MoveDown, "go-down", 0xff1565c0, kArrowDown},
    {img::Delete, "edit-delete", 0xffc62828, kCross},
    {img::OptimizeSelected, "media-playback-start", 0xff2e7d32, kPlay},
    {img::EditSelected, "document-properties", 0xff455a64, 'E'},
    {img::OptimizeAll, "media-seek-forward", 0xff2e7d32, kFastPlay},
    {img::EditDefault, "preferences-system", 0xff455a64, 'D'},
    {img::InProgress, "view-refresh", 0xff1565c0, kPlay},
    {img::Converted, "emblem-default", 0xff2e7d32, kCheckedBox},
    {img::Cancelled, "process-stop", 0xffc62828, kDot},
    {img::Skipped, "go-jump", 0xff757575, kFastPlay},
    {img::TimedOut, "appointment-missed", 0xffe65100, 'T'},
    {img::NewProject, "document-new", 0xff455a64, kPage},
    {img::Settings, "preferences-other", 0xff455a64, 'O'},
    {img::FatalError, "dialog-error", 0xff8e0000, '!'},
    {img::Tray, "go-bottom", 0xff455a64, kArrowDown},
    {img::Folder, "folder", 0xffc77c02, kFolder},
    {img::Document, "text-html", 0xff455a64, kPage},
    {img::Browse, "internet-web-browser", 0xff1565c0, 'W'},
    {img::EditSource, "accessories-text-editor", 0xff455a64, 'E'},
    {img::CheckForUpdates, "system-software-update", 0xff2e7d32, kArrowDown},
};

const Picture* Find(int index) {
  for (const Picture& p : kPictures)
    if (p.index == index) return &p;
  return nullptr;
}

// Every measure scales with r: the pen is an eighth of the side and the area `in` is inset an
// eighth on each side, so a 16-pixel icon draws in the square from 2 to 14 with a 2-pixel pen.
void DrawGlyph(QPainter& p, const QRectF& r, QColor c, char glyph) {
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(c, r.width() / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  const QRectF in = r.adjusted(r.width() / 8, r.height() / 8, -r.width() / 8, -r.height() / 8);
  switch (glyph) {
    case kCheckBox:
    case kCheckedBox:
      p.setPen(QPen(c, r.width() / 12.0));
      p.setBrush(Qt::white);
      p.drawRect(in);
      // The tick runs from the left middle down to about 42% across near the bottom, then up to
      // the top right, and is drawn unfilled over the white box.
      if (glyph == kCheckedBox) {
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(in.left() + in.width() * 0.2, in.center().y());
        tick.lineTo(in.left() + in.width() * 0.42, in.bottom() - in.height() * 0.2);
        tick.lineTo(in.right() - in.width() * 0.15, in.top() + in.height() * 0.2);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
      }
      return;
    case kArrowUp:
    case kArrowDown: {
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      QPolygonF tri;
      const bool up = glyph == kArrowUp;
      tri << QPointF(in.center().x(), up ? in.top() : in.bottom())
          << QPointF(in.left(), up ? in.center().y() : in.center().y())
          << QPointF(in.right(), in.center().y());
      p.drawPolygon(tri);
      // The shaft is a third of the width and half the height, in the half away from the point.
      const double w = in.width() / 3;
      p.drawRect(QRectF(in.center().x() - w / 2, up ? in.center().y() : in.top(), w,
                        in.height() / 2));
      return;
    }
    case kPlus:
    case kCross:
      p.setPen(pen);
      if (glyph == kPlus) {
        p.drawLine(QPointF(in.center().x(), in.top()), QPointF(in.center().x(), in.bottom()));
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
      } else {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
      }
      return;
    case kPlay:
    case kFastPlay: {
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      auto triangle = [&](double left, double right) {
        QPolygonF t;
        t << QPointF(left, in.top()) << QPointF(right, in.center().y()) << QPointF(left, in.bottom());
        p.drawPolygon(t);
      };
      // Play is one triangle starting 15% in; fast play splits the width into two triangles that
      // meet at the centre.
      if (glyph == kPlay) {
        triangle(in.left() + in.width() * 0.15, in.right());
      } else {
        triangle(in.left(), in.center().x());
        triangle(in.center().x(), in.right());
      }
      return;
    }
    case kFolder: {
      p.setPen(QPen(c.darker(130), 1));
      p.setBrush(c.lighter(150));
      // The tab (10% to 40% down) is drawn before the body (from 25% down, 70% high), so the body
      // covers the tab's lower part.
      QRectF body(in.left(), in.top() + in.height() * 0.25, in.width(), in.height() * 0.7);
      p.drawRect(QRectF(in.left(), in.top() + in.height() * 0.1, in.width() * 0.45, in.height() * 0.3));
      p.drawRect(body);
      return;
    }
    case kPage: {
      p.setPen(QPen(c, 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(in.left() + in.width() * 0.12, in.top(), in.width() * 0.76, in.height()));
      for (int i = 1; i <= 3; ++i) {
        // The text lines sit at 1/4.5, 2/4.5 and 3/4.5 of the height, about 22%, 44% and 67% down.
        const double y = in.top() + in.height() * i / 4.5;
        p.drawLine(QPointF(in.left() + in.width() * 0.25, y), QPointF(in.right() - in.width() * 0.25, y));
      }
      return;
    }
    case kDot:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRect(in.adjusted(in.width() / 6, in.height() / 6, -in.width() / 6, -in.height() / 6));
      return;
    // Any other glyph is a character in bold white on a filled disc at 75% of the area's height: a
    // 24-pixel icon has an 18-pixel area and a 13-pixel font.
    default: {
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(in);
      QFont font = p.font();
      font.setBold(true);
      font.setPixelSize(static_cast<int>(in.height() * 0.75));
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(in, Qt::AlignCenter, QString(QChar::fromLatin1(glyph)));
    }
  }
}

}  // namespace

int ItemStateImage(int state) {
  // Indexed by state: 0 and 1 show nothing, 2 in progress, 3 converted, 4 and 5 error, 6 fatal
  // error, 7 notice, 8 timed out, 9 cancelled, 10 skipped.
  static const int images[] = {img::NoImage,   img::NoImage,  img::InProgress,
                               img::Converted, img::Error,    img::Error,
                               img::FatalError, img::Notice,  img::TimedOut,
                               img::Cancelled, img::Skipped};
  // Any state outside 0 to 10, such as -1 or 11, falls back to the notice picture.
  return state >= 0 && state < static_cast<int>(std::size(images)) ? images[state] : img::Notice;
}

TCommonObjects& TCommonObjects::Instance() {
  // A function-local static is created on first use and lives until the program ends, so the Help
  // menu's lambdas that capture this stay valid.
  static TCommonObjects instance;
  return instance;
}

QIcon TCommonObjects::Drawn(int index) const {
  const Picture* picture = Find(index);
  // An index without a row borrows the row just below it, e.g. 11 draws the SaveProject (10)
  // picture. picture->index then differs from index, so the colour turns grey below.
  if (!picture) picture = Find(index - 1);  // the disabled twin of a command
  // NoImage's row has glyph 0, so it gives an empty icon, like an index for which neither row
  // exists.
  if (!picture || picture->glyph == 0) return {};
  QIcon icon;
  // The painter is ended before each pixmap is added, so each size is finished before it goes into
  // the icon.
  for (int size : {16, 24, 32}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    QColor colour = QColor::fromRgba(picture->colour);
    if (picture->index != index) colour = QColor(150, 150, 150);
    DrawGlyph(painter, QRectF(0, 0, size, size), colour, picture->glyph);
    painter.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QIcon TCommonObjects::Image(int index) const {
  if (index < 0 || index >= img::Count) return {};
  // On first use the cache is sized to img::Count and then filled lazily, one slot per index.
  if (cache_.empty()) cache_.resize(img::Count);
  QIcon& icon = cache_[static_cast<size_t>(index)];
  // A slot whose result was empty (e.g. NoImage) stays null, so it is looked up again on every
  // call.
  if (icon.isNull()) {
    const Picture* picture = Find(index);
    if (picture && picture->theme && QIcon::hasThemeIcon(QLatin1String(picture->theme)))
      icon = QIcon::fromTheme(QLatin1String(picture->theme));
    else
      icon = Drawn(index);
  }
  return icon;
}

QMenu* TCommonObjects::InsertSharedHelpMenu(QMenuBar* menuBar, QWidget* owner) {
  // Each call builds a separate menu, so every window's menu bar holds its own copy with the same
  // object names.
  QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("miHelp"));
  // A picture of -1 leaves the action without an icon, as for the debug item.
  auto add = [&](const char* name, const QString& caption, int picture) {
    QAction* a = help->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (picture >= 0) a->setIcon(Image(picture));
    return a;
  };
  QAction* topics = add("miHelpTopics", QStringLiteral("Help &Topics..."), img::Help);
  topics->setShortcut(QKeySequence(Qt::Key_F1));
  // owner is the connection context, so the action stops calling back once owner is destroyed;
  // owner is also the parent of any box that opens.
  QObject::connect(topics, &QAction::triggered, owner, [this, owner] { HelpRequest(0, owner); });
  QAction* debug = add("miShowDebugLogOptions", QStringLiteral("Debug Log Options"), -1);
  // The hook is tested at click time, so a hook assigned after the menu was built still takes
  // effect.
  QObject::connect(debug, &QAction::triggered, owner, [this, owner] {
    if (OnDebugLogOptions) OnDebugLogOptions(owner);
    else NotAvailableYet(owner, QStringLiteral("Debug Log Options"));
  });
  help->addSeparator()->setObjectName(QStringLiteral("miSep1"));
  const std::string product(core::kProductName);
  QAction* home = add("miProgramsHomepage",
                      ToQ(core::FormatMessage(core::msg::sSHomepage, {product})), img::Homepage);
  QObject::connect(home, &QAction::triggered, owner,
                   [this, owner] { ShellOpen(HomepageUrl(), true, owner); });
  QAction* mail = add("miEmailSupport", QStringLiteral("&E-mail Support"), img::EMail);
  QObject::connect(mail, &QAction::triggered, owner, [this, owner] {
    // Spaces become %20 so the subject survives inside the mailto address.
    QString subject = QStringLiteral("Pellucid v %1").arg(QCoreApplication::applicationVersion());
    subject.replace(QLatin1Char(' '), QStringLiteral("%20"));
    ShellOpenMail(QStringLiteral("mailto:%1?subject=%2").arg(SupportEMail(), subject), owner);
  });
  QAction* update = add("miCheckForUpdates", QStringLiteral("Check for Updates Now..."),
                        img::CheckForUpdates);
  QObject::connect(update, &QAction::triggered, owner, [this, owner] {
    if (OnCheckForUpdates) OnCheckForUpdates(owner);
    else NotAvailableYet(owner, QStringLiteral("Check for Updates"));
  });
  help->addSeparator()->setObjectName(QStringLiteral("mISep2"));
  QAction* about = add("miAbout", ToQ(core::FormatMessage(core::msg::sAboutS, {product})), img::About);
  QObject::connect(about, &QAction::triggered, owner, [this, owner] {
    if (OnAbout) OnAbout(owner);
    else NotAvailableYet(owner, QStringLiteral("About"));
  });
  // Gives the new copy the current debug-item visibility, which is hidden until
  // SetDebugMenuVisible(true).
  RefreshHelpMenu(help);
  return help;
}

void TCommonObjects::RefreshHelpMenu(QMenu* copy) const {
  // Only the debug item's visibility is copied, matched by its object name.
  for (QAction* a : copy->actions())
    if (a->objectName() == QLatin1String("miShowDebugLogOptions")) a->setVisible(debugMenuVisible_);
}

QString TCommonObjects::HelpFolder() const {
  // A folder set with SetHelpFolder takes precedence over the one beside the program.
  if (!helpFolder_.isEmpty()) return helpFolder_;
  // The program lives in bin/, its pages in share/pellucid/help beside it,
  // in the build folder as much as once installed.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/pellucid/help"));
}

QString TCommonObjects::HelpPage(int context) const {
  // Context 0 opens index.html; any other, e.g. 42, opens context-42.html.
  return HelpFolder() + (context == 0 ? QStringLiteral("/index.html")
                                      : QStringLiteral("/context-%1.html").arg(context));
}

void TCommonObjects::HelpRequest(int context, QWidget* parent) {
  const QString page = HelpPage(context);
  // Checked first, so a missing page gets its own message naming the path instead of a generic
  // open failure.
  if (!QFileInfo::exists(page)) {
    Boxes().Error(parent, DisplayText(core::FormatMessage(core::msg::sUnableLocateHelpFile,
                                                          {FromQ(page)})));
    return;
  }
  ShellOpen(QUrl::fromLocalFile(page).toString(), true, parent);
}

bool TCommonObjects::ShellOpen(const QString& address, bool report, QWidget* parent) {
  // fromUserInput turns a bare local path or host name into a URL, e.g. a path becomes a file:
  // URL.
  QUrl url = QUrl::fromUserInput(address);
  if (url.isValid() && QDesktopServices::openUrl(url)) return true;
  // Without report, the caller shows its own message, as ShellOpenMail does.
  if (report)
    Boxes().Error(parent, DisplayText(core::FormatMessage(core::msg::sUnableToOpen, {FromQ(address)})));
  return false;
}

bool TCommonObjects::ShellOpenMail(const QString& address, QWidget* parent) {
  if (ShellOpen(address, false, parent)) return true;
  // The open failure and the mail-client hint share one box, joined by CRLF.
  Boxes().Error(parent,
                DisplayText(core::FormatMessage(core::msg::sUnableToOpen, {FromQ(address)}) + "\r\n" +
                            std::string(core::MessageText(core::msg::sCheckMailto))));
  return false;
}

QString TCommonObjects::HomepageUrl() { return QStringLiteral("https://pellucid.example.org/"); }

QString TCommonObjects::SupportEMail() { return QStringLiteral("support@pellucid.example.org"); }

void NotAvailableYet(QWidget* parent, const QString& what) {
  Boxes().Information(parent, QStringLiteral("%1 is not available yet.").arg(what));
}

}  // namespace pellucid::ui

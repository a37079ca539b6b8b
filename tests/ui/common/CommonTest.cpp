// Shared window helpers: file-dialog filters, recent menus, remembered
// placement, the picture list and the help request.

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "support/ScriptedBoxes.h"
#include "ui/common/BrowserList.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/FormUtils.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

using namespace pellucid::ui;

// Qt Test runs each private slot as its own case, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class CommonTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each row pairs a pipe-separated filter, made of description and pattern pairs, with its Qt
  // form. The pairs become "description (patterns)" joined by ";;", patterns split by semicolons
  // become space-separated, and "*.*" turns into "*". A description without a parenthesised part
  // gets one built from its patterns, so "Text|*.txt" gives "Text (*.txt)".
  void filters_data() {
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<QString>("qt");
    QTest::newRow("project") << "Pellucid project files (*.pelcd)|*.pelcd|All files (*.*)|*.*"
                             << "Pellucid project files (*.pelcd);;All files (*)";
    QTest::newRow("several patterns")
        << "(X)HTML-files (*.html;*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All files (*.*)|*.*"
        << "(X)HTML-files (*.html *.htm *.xhtml);;All files (*)";
    QTest::newRow("no parenthesis") << "Text|*.txt" << "Text (*.txt)";
  }
  void filters() {
    QFETCH(QString, pipe);
    QFETCH(QString, qt);
    QCOMPARE(QtFilter(pipe), qt);
  }

  // A short question or input box is wide enough for its whole caption.
  void shortBoxesShowTheirWholeCaption() {
    // Wider than the box's text and buttons; the title bar also holds the
    // window's icon and its buttons.
    const QString caption = QStringLiteral("Confirmation of deleting all the items");
    // This is the caption's pixel width in the application font, and each box measured below must
    // be at least 150 pixels wider than it.
    const int captionWidth = QFontMetrics(QGuiApplication::font()).horizontalAdvance(caption);
    TQtMessageBoxes boxes;
    int width = 0;
    QString title;
    // Measures the box once it is up, then closes it.
    QTimer poll;
    // The boxes are modal and do not return until closed, so this repeating 5 ms timer runs inside
    // their event loop. It does nothing until the active modal widget is visible.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || !box->isVisible()) return;
      width = box->width();
      title = box->windowTitle();
      // The call is queued, so the box is rejected after this timeout handler returns, which lets
      // the modal call unwind and the test continue.
      QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
    });
    poll.start();
    boxes.MessageBox(nullptr, QStringLiteral("Delete?"), TMsgDlgType::mtConfirmation, mbYesNo, caption);
    QCOMPARE(title, caption);
    QVERIFY2(width >= captionWidth + 150, qPrintable(QString::number(width)));
    // Resetting the width keeps the first box's measurement from satisfying the check on the input
    // box.
    width = 0;
    QString value;
    boxes.InputText(nullptr, caption, QStringLiteral("Line:"), value);
    QCOMPARE(title, caption);
    QVERIFY2(width >= captionWidth + 150, qPrintable(QString::number(width)));
  }

  // One rule for stored fonts: pixels at 96 dots per inch both ways.
  void storedFontsRoundTripThroughPoints() {
    pellucid::core::TFont stored;
    stored.Name = "Courier New";
    // A negative height is a pixel size: 16 pixels at 96 dpi is 16 × 72 / 96 = 12 points, which is
    // what the check on the next lines expects.
    stored.Height = -16;
    stored.Style.Include(pellucid::core::fsItalic);
    const QFont font = ToQFont(stored);
    QCOMPARE(font.pointSizeF(), 12.0);
    QVERIFY(font.italic());
    QCOMPARE(FromQFont(font).Height, -16);
    QFont points;
    points.setPointSizeF(9);
    // Nine points gives 9 × 96 / 72 = 12 pixels, which is stored negative as -12.
    QCOMPARE(FromQFont(points).Height, -12);
    QFont pixels;
    pixels.setPixelSize(20);
    // A font sized in pixels keeps its pixel count, so 20 is stored as -20 with no conversion.
    QCOMPARE(FromQFont(pixels).Height, -20);
    // The old default name keeps the family it is given.
    pellucid::core::TFont plain;
    QFont base(QStringLiteral("Serif"));
    QCOMPARE(ToQFont(plain, base).family(), base.family());
  }

  void recentMenu() {
    QMenu menu;
    // An empty list produces a single disabled "(Empty)" item, and the callbacks are never
    // reached.
    FillRecentMenu(&menu, {}, [] {}, [](const QString&) {});
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions()[0]->text(), QStringLiteral("(Empty)"));
    QVERIFY(!menu.actions()[0]->isEnabled());

    QStringList entries;
    // Each path contains "&", which the menu doubles so that it is not read as a mnemonic. The
    // leading "&1 " to "&9 " are the accelerators.
    for (int i = 1; i <= 9; ++i) entries << QStringLiteral("/p/a&b%1.pelcd").arg(i);
    QString opened;
    bool cleared = false;
    FillRecentMenu(&menu, entries, [&] { cleared = true; }, [&](const QString& e) { opened = e; });
    const auto actions = menu.actions();
    // Nine entries give nine items, one separator and "&Clear list", 11 actions in all.
    QCOMPARE(actions.size(), 11);
    QCOMPARE(actions[0]->text(), QStringLiteral("&1 /p/a&&b1.pelcd"));
    QCOMPARE(actions[8]->text().left(3), QStringLiteral("&9 "));
    QVERIFY(actions[9]->isSeparator());
    QCOMPARE(actions[10]->text(), QStringLiteral("&Clear list"));
    // Triggering the fifth item passes that item's own path to the open callback.
    actions[4]->trigger();
    QCOMPARE(opened, entries[4]);
    actions[10]->trigger();
    QVERIFY(cleared);
  }

  // Restored coordinates are marked one at a time, and ApplyPlacement moves the widget only once
  // all four are marked.
  void placementNeedsAllFourCoordinates() {
    QWidget w;
    w.setGeometry(10, 20, 300, 200);
    TFormPositionInfo pos;
    pos.Bind(&w);
    pos.SetRestoredLeft(50);
    pos.SetRestoredTop(60);
    pos.SetRestoredWidth(400);
    pos.ApplyPlacement();  // height missing: nothing happens
    QCOMPARE(w.geometry(), QRect(10, 20, 300, 200));
    pos.SetRestoredHeight(250);
    pos.ApplyPlacement();
    QCOMPARE(w.geometry(), QRect(50, 60, 400, 250));
    QVERIFY(!pos.Complete());  // applying clears the marks
  }

  // The width is held as a right edge. Left 100 plus width 50 fixes the right edge at 150, so
  // moving the left edge to 120 leaves 150 - 120 = 30.
  void widthBeforeLeftUsesTheOldLeft() {
    TFormPositionInfo pos;
    pos.SetRestoredLeft(100);
    pos.SetRestoredWidth(50);  // right = 150
    pos.SetRestoredLeft(120);
    QCOMPARE(pos.RestoredWidth(), 30);
    // Get with index 7 is outside the stored coordinates and throws std::out_of_range.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, pos.Get(7));
  }

  // A placement far off every screen has its position pulled back, while its 300 by 200 size is
  // kept.
  void placementOffEveryScreenIsPulledBack() {
    QWidget w;
    TFormPositionInfo pos;
    pos.Bind(&w);
    pos.SetRestoredLeft(-50000);
    pos.SetRestoredTop(-50000);
    pos.SetRestoredWidth(300);
    pos.SetRestoredHeight(200);
    pos.ApplyPlacement();
    QVERIFY(w.geometry().left() > -50000);
    QCOMPARE(w.geometry().size(), QSize(300, 200));
  }

  void everyCommandPictureExists() {
    for (int index : {img::About, img::Help, img::Checked, img::Unchecked, img::AddFiles,
                      img::Delete, img::CheckForUpdates, img::Missing})
      QVERIFY2(!TCommonObjects::Instance().Image(index).isNull(), qPrintable(QString::number(index)));
    // img::Count itself yields a null image, so the valid picture indices end before it.
    QVERIFY(TCommonObjects::Instance().Image(img::Count).isNull());
  }

  void missingHelpPageIsReported() {
    // The scripted boxes answer the error box with OK instead of showing it.
    test::TScriptedBoxes boxes;
    boxes.answers.push_back(TModalResult::mrOk);
    QTemporaryDir dir;
    TCommonObjects::Instance().SetHelpFolder(dir.path());
    // With the help folder set to an empty temporary folder, context 9 looks for context-9.html
    // there and reports the full path it tried.
    TCommonObjects::Instance().HelpRequest(9, nullptr);
    // The folder is cleared before the checks, so a failing QCOMPARE cannot leave the temporary
    // folder set for later tests.
    TCommonObjects::Instance().SetHelpFolder({});
    QCOMPARE(boxes.shown.size(), size_t{1});
    QCOMPARE(boxes.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(boxes.LastText(),
             QStringLiteral("Unable to locate help file\n(%1/context-9.html)").arg(dir.path()));
  }

  void storedBrowserPathsOverrideWhatWasFound() {
    QTemporaryDir dir;
    // The "sub" folder does not exist yet, and Save still has to succeed.
    const std::string file = FromQ(dir.path()) + "/sub/browsers.ini";
    TBrowserList list;
    // A fresh list already holds five browsers, and entry 1 is Firefox.
    QCOMPARE(list.Entries().size(), size_t{5});
    QCOMPARE(list.Entries()[1]->Browser(), tbFirefox);
    list.Entries()[1]->ExeName = "/opt/firefox/firefox";
    list.Entries()[2]->ExeName.clear();
    QVERIFY(list.Save(file));
    TBrowserList again;
    // This records what the lookup found for entry 2 before Load runs.
    const std::string found = again.Entries()[2]->ExeName;
    again.Entries()[1]->ExeName = "/usr/bin/found-firefox";
    // A stored path replaces the path that was found. An entry stored with an empty path keeps the
    // found one.
    again.Load(file);
    QCOMPARE(again.Entries()[1]->ExeName, std::string("/opt/firefox/firefox"));
    QCOMPARE(again.Entries()[2]->ExeName, found);  // nothing stored: the found one stays
    QCOMPARE(again.Entries()[2]->Browser(), tbOpera);
  }
};

// This creates the QApplication that the widget tests need and runs every private slot.
QTEST_MAIN(CommonTest)
#include "CommonTest.moc"

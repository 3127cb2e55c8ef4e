// The project tree in the main window on a real X server, with the shipped
// generic module: a project opens with its rows, their pictures (painted) and
// the stored column layout; after Exit a new main window (a restart) shows the
// same open folders and the column layout the user left.
#include "common/globals.h"
#include "common/menubar.h"
#include "app/startup.h"
#include "common/pixmaps.h"
#include "common/windowlist.h"
#include "modules/module.h"
#include "navigator/navshell.h"
#include "recordinglauncher.h"
#include "scriptedprompter.h"
#include "testutil.h"
#include "tree/listview.h"
#include "treefixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QHeaderView>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Whether the opaque pixels of picture appear somewhere in area of image.
bool shows(const QImage &image, const QRect &area, const QImage &picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = area.top(); y + argb.height() <= area.bottom() + 1; ++y) {
        for (int x = area.left(); x + argb.width() <= area.right() + 1; ++x) {
            bool same = true;
            for (int py = 0; same && py < argb.height(); ++py) {
                for (int px = 0; same && px < argb.width(); ++px) {
                    const QRgb pixel = argb.pixel(px, py);
                    if (qAlpha(pixel) == 255
                        && (image.pixel(x + px, y + py) & 0xffffff) != (pixel & 0xffffff))
                        same = false;
                }
            }
            if (same)
                return true;
        }
    }
    return false;
}

const QByteArray storedColumns = "Name=300,yes\nSize=80,yes\nType=120,no\nDate=70,yes\n"
                                 "Time=60,no\nOwner=60,yes\nRead=14,yes\nWrite=14,yes\n"
                                 "Exec=14,yes\nLink=90,no\n";

} // namespace

class TestX11Tree : public treefixture::ShellTest
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openExitAndRestart();
    void defaultColumnsShowTheirTexts();

private:
    NavShell *start();

    RecordingLauncher *launcher = nullptr;
};

void TestX11Tree::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    openCase();
    // The module's project events start nothing here.
    launcher = new RecordingLauncher;
}

void TestX11Tree::cleanup()
{
    closeCase();
    delete launcher;
    launcher = nullptr;
}

NavShell *TestX11Tree::start()
{
    delete shell;
    shell = new NavShell(qApp, "Velmorand", "demo");
    shell->show();
    if (!QTest::qWaitForWindowExposed(shell))
        return nullptr;
    return shell;
}

void TestX11Tree::openExitAndRestart()
{
    const QString root = home->path() + QStringLiteral("/demo");
    for (const char *folder : {"/src/sub", "/docs", "/.git"})
        QVERIFY(QDir().mkpath(root + QLatin1String(folder)));
    for (const char *file : {"/src/main.c", "/src/util.h", "/src/sub/deep.c", "/Makefile",
                             "/README", "/docs/guide.md", "/main.o"})
        QVERIFY(writeFile(root + QLatin1String(file), "x\n"));
    const QString prefsFile = home->path() + QStringLiteral("/.velmorand/Velmorand");
    QVERIFY(writeDemoProject(root, "\nOpen Folders:\ndemo/src\ndemo/src/sub\n\n"));
    QVERIFY(writeFile(prefsFile,
                      "SIZE: 700, 400\nPOSITION: 10, 10\n\n"
                      "#syntax:column=width,visibity(yes/no)\ncolumn widths:\n"
                              + storedColumns + "\n"));

    QVERIFY(start());
    ListView *tree = shell->projectTree();
    QVERIFY(tree->rootFolder());
    QCOMPARE(tree->openFolderList(), QStringLiteral("demo/src\ndemo/src/sub\n"));
    // Hidden names (.git, *.o) have no rows.
    QVERIFY(!tree->findItem(QStringLiteral("demo/.git")));
    QVERIFY(!tree->findItem(QStringLiteral("demo/main.o")));

    // Columns as stored.
    QCOMPARE(tree->columnSettings(), QString::fromLatin1(storedColumns));
    QCOMPARE(tree->header()->sectionSize(NameColumn), 300);
    QCOMPARE(tree->header()->sectionSize(TypeColumn), 0);
    QCOMPARE(tree->headerItem()->text(TypeColumn), QStringLiteral(" "));

    // Pictures: the type's for a C file, the open folder's for src, the
    // permission pictures; each painted in its row.
    ListItem *main = tree->findItem(QStringLiteral("demo/src/main.c"));
    QVERIFY(main);
    QCOMPARE(main->text(TypeColumn), QStringLiteral("C Source"));
    QPixmap cSource;
    QVERIFY(pixmaps->get(QStringLiteral("C Source"), &cSource));
    QCOMPARE(main->picture().toImage(), cSource.toImage());
    QPixmap opened;
    QVERIFY(pixmaps->get(QStringLiteral("folder-opened"), &opened));
    QCOMPARE(tree->findItem(QStringLiteral("demo/src"))->picture().toImage(), opened.toImage());
    const QPixmap readable = main->data(ReadColumn, Qt::DecorationRole).value<QPixmap>();
    QVERIFY(!readable.isNull());
    QCOMPARE(readable.toImage(), shell->module()->readablePixmap.toImage());

    tree->scrollToItem(main);
    QTRY_VERIFY(tree->viewport()->isVisible());
    const QImage painted = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(main);
    QVERIFY(shows(painted, QRect(0, row.top(), 300, row.height()), cSource.toImage()));
    QPixmap makefile;
    QVERIFY(pixmaps->get(QStringLiteral("Makefile"), &makefile));
    QVERIFY(!shows(painted, QRect(0, row.top(), 300, row.height()), makefile.toImage()));
    const QRect srcRow = tree->visualItemRect(tree->findItem(QStringLiteral("demo/src")));
    QVERIFY(shows(painted, QRect(0, srcRow.top(), 300, srcRow.height()), opened.toImage()));

    // The user opens docs, closes the sub-folder and widens Size; then Exit.
    ListItem::folderFromRow(tree->findItem(QStringLiteral("demo/docs")))->setOpen(true);
    ListItem::folderFromRow(tree->findItem(QStringLiteral("demo/src/sub")))->setOpen(false);
    tree->header()->resizeSection(SizeColumn, 95);
    // Preferences, "Visible File Attributes": the Columns dialog shows Time.
    QAction *columns = menuEntry(findMenuBarItem(shell->menuBar(), 1)->menu(),
                                 QStringLiteral("Visible File Attributes"));
    QVERIFY(columns);
    bool answered = false;
    // The answer goes with this test: should no dialog run, it never runs later.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        auto *dialog = qobject_cast<ColumnDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(!dialog->box(TimeColumn)->isChecked());
        QVERIFY(dialog->box(SizeColumn)->isChecked());
        dialog->box(TimeColumn)->click();
        dialog->okButton()->click();
        answered = true;
    });
    columns->trigger();
    QVERIFY(answered);
    QCOMPARE(tree->header()->sectionSize(TimeColumn), 60);
    QCOMPARE(shell->width(), 300 + 95 + 70 + 60 + 60 + 14 * 3 + 21);
    const QString layout = tree->columnSettings();
    QVERIFY(layout.contains(QStringLiteral("\nSize=95,yes\n")));
    QVERIFY(layout.contains(QStringLiteral("\nTime=60,yes\n")));
    QCOMPARE(runUntilExit([this] { shell->exitShell(); }, 20000), 0);
    QVERIFY(readFile(demoProjectFile()).endsWith("\nOpen Folders:\ndemo/docs\ndemo/src\n\n"));
    QVERIFY(readFile(prefsFile).contains("column widths:\n" + layout.toLatin1() + "\n"));

    // A restart shows the same.
    QVERIFY(start());
    tree = shell->projectTree();
    QCOMPARE(tree->openFolderList(), QStringLiteral("demo/docs\ndemo/src\n"));
    QVERIFY(tree->findItem(QStringLiteral("demo/docs/guide.md")));
    QCOMPARE(tree->columnSettings(), layout);
    QCOMPARE(tree->header()->sectionSize(SizeColumn), 95);
    QCOMPARE(tree->header()->sectionSize(TimeColumn), 60);
    QCOMPARE(tree->header()->sectionSize(TypeColumn), 0);
    QCOMPARE(runUntilExit([this] { shell->exitShell(); }, 20000), 0);
}

void TestX11Tree::defaultColumnsShowTheirTexts()
{
    // The widest texts of their kinds: four digits of bytes, of kb and of mb,
    // a two-digit month and day, a late hour.
    const QString root = home->path() + QStringLiteral("/wide");
    QVERIFY(QDir().mkpath(root));
    const qint64 modified
            = QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58), Qt::UTC).toSecsSinceEpoch();
    const struct
    {
        const char *name;
        qint64 size;
    } files[] = {{"bytes", 1023}, {"kb", 1023 * 1024 + 900}, {"mb", 1023LL * 1024 * 1024}};
    for (const auto &file : files) {
        const QString path = root + QLatin1Char('/') + QLatin1String(file.name);
        QVERIFY(writeFile(path, "x"));
        QVERIFY(QFile::resize(path, file.size));
        QVERIFY(treefixture::setModified(path, time_t(modified)));
    }

    // A fresh start: no stored layout, the platform's default font.
    ListView tree(nullptr);
    tree.resize(1000, 300);
    tree.openRoot(root, nullptr);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const QFontMetrics metrics(tree.font());
    const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    QStringList texts;
    for (const auto &file : files) {
        ListItem *row = tree.findItem(QStringLiteral("wide/") + QLatin1String(file.name));
        QVERIFY(row);
        for (int column : {SizeColumn, DateColumn, TimeColumn}) {
            const QString text = row->text(column);
            texts.append(text);
            // The cell's room for text holds the whole text.
            const int room = tree.header()->sectionSize(column) - 2 * margin;
            QVERIFY2(metrics.horizontalAdvance(text) <= room,
                     qPrintable(QStringLiteral("%1: %2 px in %3 px")
                                        .arg(text)
                                        .arg(metrics.horizontalAdvance(text))
                                        .arg(room)));
        }
        QCOMPARE(row->text(DateColumn), QStringLiteral("12/28/2026"));
    }
    QCOMPARE(texts.at(0), QStringLiteral("1023 bytes"));
    QCOMPARE(texts.at(3), QStringLiteral("1023.9 kb"));
    // Never narrower than the widths a stored layout would have given.
    QVERIFY(tree.header()->sectionSize(SizeColumn) >= 65);
    QVERIFY(tree.header()->sectionSize(DateColumn) >= 70);
    QVERIFY(tree.header()->sectionSize(TimeColumn) >= 60);
    // A text that does not fit (a narrower stored width) is cut, not elided.
    QCOMPARE(tree.textElideMode(), Qt::ElideNone);
}

QTEST_MAIN(TestX11Tree)
#include "tst_x11_tree.moc"

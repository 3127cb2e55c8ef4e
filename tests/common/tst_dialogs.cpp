/*
 * Tests the text input dialog, the getText prompt, the about box and the wait cursor. A modal
 * dialog blocks inside the call under test, so each dialog test first arms onModalDialog. The
 * armed handler records what it finds into captured locals and closes the dialog with a key or a
 * button. The assertions run once the call has returned. The picture registry `pixmaps` is set
 * only in aboutBoxPictures, and cleanup() deletes it after each test and leaves it null.
 */
#include "common/globals.h"
#include "common/dialogs.h"
#include "common/pixmaps.h"
#include "common/waitcursor.h"
#include "scriptedprompter.h"

#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void textInputLayout();
    void textInputAnswers_data();
    void textInputAnswers();
    void getTextUsesPrompter();
    void getTextShowsRealDialog();
    void aboutBox();
    void aboutBoxPictures();
    void waitCursorCoversItsWindows();
};

// Shorthand for Latin-1 literals, which keeps the data rows and expected values short.
static QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Runs handle on the next modal dialog as soon as it shows and is active (the
// window system activates it a moment after it shows). Should the handler leave
// it open, the dialog is rejected after a while so that a failing test cannot
// hang. The test keeps the returned timer while it runs: should no dialog come,
// the handler goes with the test and never reaches a later test's dialog.
[[nodiscard]] static std::unique_ptr<QTimer> onModalDialog(std::function<void(QDialog *)> handle)
{
    // The caller owns the timer, and the lambda's context object is the timer itself. Destroying
    // the returned pointer therefore disconnects the handler, so it can never fire on a dialog
    // opened by a later test.
    auto owned = std::make_unique<QTimer>();
    QTimer *poll = owned.get();
    poll->setInterval(5);
    // This counts the polls in which a visible modal dialog is not yet the active window. At 5 ms
    // a poll, 400 polls gives about two seconds before the handler runs anyway.
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle, waited] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No modal widget yet, or one that is not shown yet: keep polling.
        if (!dialog || !dialog->isVisible())
            return;
        if (QApplication::activeWindow() != dialog && ++*waited < 400)
            return;
        // The timer stops before the handler runs, so each armed timer handles at most one dialog.
        poll->stop();
        // The handler usually closes the dialog, and it may be gone by the time the fallback
        // looks. The QPointer then reads null and the fallback does nothing.
        QPointer<QDialog> guard(dialog);
        handle(dialog);
        if (guard)
            QTimer::singleShot(3000, guard.data(), [guard] {
                if (guard && guard->isVisible())
                    guard->reject();
            });
    });
    poll->start();
    return owned;
}

static QWidget *keyTarget(QDialog *dialog)
{
    // Keys go to the focused widget when it belongs to the dialog, otherwise to the dialog itself.
    // This way typed text and Return reach the line edit as real keystrokes would.
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == dialog ? focus : dialog;
}

static QList<QPushButton *> buttons(QDialog *dialog)
{
    // Only direct children are taken, in child order. textInputLayout relies on that order being
    // Print, then Cancel.
    return dialog->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void TestDialogs::cleanup()
{
    // The registry is deleted and nulled after every test, so the about box in a following test
    // finds no registry.
    delete pixmaps;
    pixmaps = nullptr;
}

void TestDialogs::textInputLayout()
{
    QString objectName, title, labelText, editText, focusClass, selected;
    int cursor = -1;
    QSize size, minimum, maximum, afterResize;
    QList<QRect> geometries;
    QStringList buttonTexts;
    const auto answering = onModalDialog([&](QDialog *dialog) {
        objectName = dialog->objectName();
        title = dialog->windowTitle();
        size = dialog->size();
        minimum = dialog->minimumSize();
        maximum = dialog->maximumSize();
        // Minimum and maximum both equal the size, so this resize is expected to leave the size at
        // 145x90.
        dialog->resize(400, 300); // as a user dragging the border would
        afterResize = dialog->size();
        if (auto *label = dialog->findChild<QLabel *>(s("Name"))) {
            labelText = label->text();
            geometries.append(label->geometry());
        }
        if (auto *edit = dialog->findChild<QLineEdit *>()) {
            editText = edit->text();
            selected = edit->selectedText();
            cursor = edit->cursorPosition();
            geometries.append(edit->geometry());
        }
        for (QPushButton *button : buttons(dialog)) {
            buttonTexts.append(button->text());
            geometries.append(button->geometry());
        }
        if (QWidget *focus = QApplication::focusWidget())
            focusClass = QString::fromLatin1(focus->metaObject()->className());
        // Escape closes the dialog; the answer is not checked in this test.
        QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
    });
    QWidget parent;
    textInputDialog(&parent, s("Print File"), s("Command:"), s("Print"), s("lpr"));

    QCOMPARE(objectName, s("Print File"));
    QCOMPARE(title, s("Print File"));
    QCOMPARE(size, QSize(145, 90));
    QCOMPARE(minimum, QSize(145, 90));
    QCOMPARE(maximum, QSize(145, 90));
    QCOMPARE(afterResize, QSize(145, 90));
    QCOMPARE(labelText, s("Command:"));
    QCOMPARE(editText, s("lpr"));
    // The cursor at the end, nothing selected.
    QCOMPARE(selected, QString());
    QCOMPARE(cursor, 3);
    QCOMPARE(buttonTexts, (QStringList{s("Print"), s("Cancel")}));
    // The order is the label, the line edit, then the two buttons, as the handler appended them.
    QCOMPARE(geometries,
             (QList<QRect>{QRect(10, 5, 130, 25), QRect(5, 30, 135, 25), QRect(20, 60, 50, 25),
                           QRect(75, 60, 50, 25)}));
    QCOMPARE(focusClass, s("QLineEdit"));
}

void TestDialogs::textInputAnswers_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    // A nonzero key is sent after the typed text and ends the dialog; with 0 the handler clicks
    // the button whose text matches.
    QTest::addColumn<int>("key"); // 0: click the button named in "button"
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");

    QTest::newRow("Return keeps the initial text")
            << s("lpr") << s("") << int(Qt::Key_Return) << s("") << s("lpr");
    // The cursor stands after the initial text, nothing selected: typing
    // goes on from there.
    QTest::newRow("Return after typing")
            << s("lpr") << s(" -P q") << int(Qt::Key_Return) << s("") << s("lpr -P q");
    // Escape returns an empty string even though the line holds "lprx".
    QTest::newRow("Escape gives nothing, even with text")
            << s("lpr") << s("x") << int(Qt::Key_Escape) << s("") << s("");
    QTest::newRow("accepting button") << s("") << s("abc") << 0 << s("Print") << s("abc");
    QTest::newRow("Cancel button") << s("lpr") << s("") << 0 << s("Cancel") << s("");
    // With an empty line, accepting and cancelling give the same empty answer.
    QTest::newRow("accepted empty line is empty too")
            << s("") << s("") << int(Qt::Key_Return) << s("") << s("");
}

void TestDialogs::textInputAnswers()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(QString, answer);

    const auto answering = onModalDialog([=](QDialog *dialog) {
        if (!typed.isEmpty())
            QTest::keyClicks(keyTarget(dialog), typed);
        if (key) {
            QTest::keyClick(keyTarget(dialog), Qt::Key(key));
            return;
        }
        // Every button whose text equals `button` is clicked; the rows name either Print or
        // Cancel.
        for (QPushButton *b : buttons(dialog)) {
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    QCOMPARE(textInputDialog(nullptr, s("Ask"), s("Text:"), s("Print"), initial), answer);
    // A null active modal widget shows that the answer closed the dialog rather than leaving it
    // open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestDialogs::getTextUsesPrompter()
{
    ScriptedPrompter prompter;
    // No onModalDialog is armed here: with a scripted prompter, getText asks the prompter and no
    // dialog is expected.
    prompter.answerText(s("netscape %s"));
    QWidget parent;
    QCOMPARE(getText(&parent, s("Help Browser"), s("Command:"), s("OK"), s("netscape")),
             s("netscape %s"));
    QCOMPARE(prompter.asked.size(), 1);
    const ScriptedPrompter::Asked &asked = prompter.asked.first();
    QCOMPARE(asked.kind, ScriptedPrompter::TextKind);
    QCOMPARE(asked.caption, s("Help Browser"));
    QCOMPARE(asked.label, s("Command:"));
    QCOMPARE(asked.button, s("OK"));
    QCOMPARE(asked.initial, s("netscape"));
    verifyAllAnswered(prompter);
}

void TestDialogs::getTextShowsRealDialog()
{
    // Without a scripted prompter the question is the real dialog.
    QString caption;
    const auto answering = onModalDialog([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    QCOMPARE(getText(nullptr, s("Open With"), s("Command:"), s("Open"), s("xv %s")), s("xv %s"));
    QCOMPARE(caption, s("Open With"));
}

void TestDialogs::aboutBox()
{
    QString objectName, title;
    QSize size, minimum, maximum, afterResize;
    QStringList labels;
    QList<QRect> labelGeometries, frameGeometries;
    QColor makerColour, otherColour;
    bool framesPlain = true;
    bool centred = true;
    QRect okGeometry;
    const auto answering = onModalDialog([&](QDialog *dialog) {
        objectName = dialog->objectName();
        title = dialog->windowTitle();
        size = dialog->size();
        minimum = dialog->minimumSize();
        maximum = dialog->maximumSize();
        dialog->resize(500, 500);
        afterResize = dialog->size();
        // All five labels share the object name "Name"; the expected rows and colours below assume
        // the order findChildren gives.
        const auto found = dialog->findChildren<QLabel *>(s("Name"));
        for (QLabel *label : found) {
            labels.append(label->text());
            labelGeometries.append(label->geometry());
            centred = centred && label->alignment() == (Qt::AlignHCenter | Qt::AlignVCenter);
        }
        // Colours are read only when all five labels were found. Label 2 is expected in blue (0,
        // 0, 255) and label 1, "Created by:", in another colour.
        if (found.size() == 5) {
            makerColour = found.at(2)->palette().color(QPalette::Active, QPalette::WindowText);
            otherColour = found.at(1)->palette().color(QPalette::Active, QPalette::WindowText);
        }
        for (const char *name : {"Name Frame", "Logo Frame"}) {
            if (auto *frame = dialog->findChild<QFrame *>(s(name))) {
                frameGeometries.append(frame->geometry());
                // A frame that fills its background would be showing a picture texture. Without a
                // registry both frames are expected to stay plain.
                framesPlain = framesPlain && !frame->autoFillBackground();
            }
        }
        const auto ok = buttons(dialog);
        if (ok.size() == 1)
            okGeometry = ok.first()->geometry();
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    showAboutBox();

    QCOMPARE(objectName, s("About"));
    QCOMPARE(title, s("About"));
    QCOMPARE(size, QSize(225, 165));
    QCOMPARE(minimum, QSize(225, 165));
    QCOMPARE(maximum, QSize(225, 165));
    QCOMPARE(afterResize, QSize(225, 165));
    QCOMPARE(labels.size(), 5);
    QCOMPARE(labels.at(0), s("Version 1.0.2"));
    QCOMPARE(labels.at(1), s("Created by:"));
    QCOMPARE(labelGeometries,
             (QList<QRect>{QRect(5, 35, 215, 15), QRect(55, 65, 165, 15), QRect(55, 80, 165, 15),
                           QRect(55, 95, 165, 15), QRect(55, 110, 165, 15)}));
    QVERIFY(centred);
    QCOMPARE(makerColour, QColor(0, 0, 255));
    QVERIFY(otherColour != QColor(0, 0, 255));
    QCOMPARE(frameGeometries, (QList<QRect>{QRect(30, 5, 165, 27), QRect(5, 65, 49, 64)}));
    QVERIFY(framesPlain); // no picture registry: plain frames
    QCOMPARE(okGeometry, QRect(87, 135, 50, 25));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestDialogs::aboutBoxPictures()
{
    // The registry exists for this test only; cleanup() deletes it afterwards.
    pixmaps = new Pixmaps(9973);
    QList<QSize> pictureSizes;
    const auto answering = onModalDialog([&](QDialog *dialog) {
        for (const char *name : {"Name Frame", "Logo Frame"}) {
            auto *frame = dialog->findChild<QFrame *>(s(name));
            if (frame && frame->autoFillBackground())
                pictureSizes.append(frame->palette().brush(QPalette::Window).texture().size());
        }
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    showAboutBox();

    QPixmap name, logo;
    QVERIFY(pixmaps->get(s("velmorand-picVelmorand"), &name));
    QVERIFY(pixmaps->get(s("velmorand-picLogo"), &logo));
    // The expected sizes follow the frame order, name frame first, then logo frame.
    QCOMPARE(pictureSizes, (QList<QSize>{name.size(), logo.size()}));
}

// The wait cursor stands over every window given while it lives, goes at
// restore() or at the end, and passes over a window deleted meanwhile.
void TestDialogs::waitCursorCoversItsWindows()
{
    QWidget kept;
    auto *gone = new QWidget;
    {
        // The list may hold a null entry. The window `gone` is deleted while the cursor still
        // lives, and the end of the scope must pass over it.
        WaitCursor wait({&kept, nullptr, gone});
        QCOMPARE(kept.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(gone->cursor().shape(), Qt::WaitCursor);
        delete gone;
    }
    // Leaving the scope puts back the arrow cursor on the window that is still alive.
    QCOMPARE(kept.cursor().shape(), Qt::ArrowCursor);

    {
        WaitCursor early({&kept});
        // restore() puts the cursor back early. The cursor set on `kept` after that must survive
        // the end of the scope, as checked below.
        early.restore();
        QCOMPARE(kept.cursor().shape(), Qt::ArrowCursor);
        // Once restored, its end leaves the window's own cursor alone.
        kept.setCursor(Qt::IBeamCursor);
    }
    QCOMPARE(kept.cursor().shape(), Qt::IBeamCursor);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

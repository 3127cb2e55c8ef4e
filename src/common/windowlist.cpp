#include "common/windowlist.h"

#include "common/globals.h"
#include "common/pixmaps.h"
#include "common/windowfocus.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

namespace {

// The caption as the window's title bar shows it: each "[*]" placeholder stands
// for the modified mark (or nothing), a doubled one for a literal "[*]".
QString shownCaption(const QWidget *window)
{
    QString caption = window->windowTitle();
    const QLatin1String placeholder("[*]");
    qsizetype index = caption.indexOf(placeholder);
    while (index != -1) {
        index += placeholder.size();
        int count = 1;
        while (caption.indexOf(placeholder, index) == index) {
            ++count;
            index += placeholder.size();
        }
        if (count % 2) {
            const qsizetype last = caption.lastIndexOf(placeholder, index - 1);
            if (window->isWindowModified())
                caption.replace(last, placeholder.size(), QStringLiteral("*"));
            else
                caption.remove(last, placeholder.size());
        }
        index = caption.indexOf(placeholder, index);
    }
    caption.replace(QLatin1String("[*][*]"), placeholder);
    return caption;
}

// Brings the window forward through its own displayWin().
void display(QWidget *window)
{
    if (auto *listed = dynamic_cast<ListedWindow *>(window)) {
        listed->displayWin();
        return;
    }
    window->showNormal();
    bringForward(window);
}

QString filePathOf(QWidget *window)
{
    const auto *listed = dynamic_cast<const ListedWindow *>(window);
    return listed ? listed->filePath() : QString();
}

} // namespace

ListedWindow::~ListedWindow() = default;

QWidget *navigatorWindow()
{
    return windowList && windowList->first() ? windowList->first()->window.data() : nullptr;
}

WindowList::WindowList()
    : head(nullptr)
{ }

WindowList::~WindowList()
{
    while (head) {
        WindowListItem *next = head->next;
        delete head;
        head = next;
    }
}

WindowListItem *WindowList::append(QWidget *window, int kind)
{
    auto *item = new WindowListItem{kind, window, nullptr};
    if (!head) {
        head = item;
    } else {
        WindowListItem *last = head;
        while (last->next)
            last = last->next;
        last->next = item;
    }
    return item;
}

void WindowList::remove(QWidget *window)
{
    // The navigator's entry comes first and stays for the whole run.
    if (!head)
        return;
    WindowListItem *previous = head;
    while (WindowListItem *item = previous->next) {
        // An entry whose window has gone without telling goes too.
        if (item->window == window || !item->window) {
            previous->next = item->next;
            delete item;
        } else {
            previous = item;
        }
    }
}

bool WindowList::raiseEditor(const QString &path)
{
    if (!head)
        return false;
    for (WindowListItem *item = head->next; item; item = item->next) {
        if (item->kind != EditorWindow || !item->window || filePathOf(item->window) != path)
            continue;
        item->window->showNormal();
        bringForward(item->window);
        return true;
    }
    return false;
}

void WindowList::fillWindowMenu(QMenu *menu)
{
    menu->clear();

    QPixmap logo;
    if (pixmaps)
        pixmaps->get(QStringLiteral("velmorand-picMiniLogo"), &logo);
    const QIcon icon = logo.isNull() ? QIcon() : QIcon(logo);

    for (WindowListItem *item = head; item; item = item->next) {
        QWidget *window = item->window;
        if (!window || !(window->isVisible() || window->isMinimized()))
            continue;
        // A caption is a name, not a menu label: keep its "&" visible.
        QString text = shownCaption(window);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *action = menu->addAction(icon, text);
        // The window is the context: the connection goes when the window does.
        QObject::connect(action, &QAction::triggered, window, [window] { display(window); });
    }
}

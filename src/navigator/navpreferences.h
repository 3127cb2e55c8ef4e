// The navigator preferences kept between runs in ~/.velmorand/Velmorand: the
// main window's geometry, the tree's column settings, the help-browser command
// and the tree's background colour. Reading them also creates the per-user
// directory on first start.
#ifndef VELMORAND_NAVIGATOR_NAVPREFERENCES_H
#define VELMORAND_NAVIGATOR_NAVPREFERENCES_H

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

class NavPreferences
{
public:
    NavPreferences() = default;

    // Fills every field from the file, creating the per-user directories first.
    void read();
    // Writes the file through a temporary file renamed over the old one, so a
    // failed write leaves the old file whole. Failures are not reported to the
    // user; the result says whether the file was written.
    bool write() const;

    // Places the widget's frame at the stored position and gives its client
    // area the stored size (the frame at 0, 0 and 742 by 480 when any of the
    // numbers is negative).
    void applyGeometry(QWidget *widget) const;
    // Stores the widget's frame position and client size.
    void storeGeometry(const QWidget *widget);

    // $HOME/.velmorand, without a trailing "/".
    static QString userDir();
    // Creates the per-user directories, sets fileName and returns the file's
    // text ("" when there is none).
    QString loadFile();
    // Width and height from "size:", x and y from "position:" (-1 for a pair
    // that cannot be read).
    void readGeometry(const QString &text);
    // The first three lines of the file.
    QByteArray writeGeometry() const;
    // The whole file as write() stores it.
    QByteArray fileText() const;

    // The first "kdehelp" or "gnome-help-browser" found executable in folders;
    // empty when there is none.
    static QString searchHelpBrowser(const QStringList &folders = helpBrowserFolders());
    static QStringList helpBrowserFolders();

    QString columnText;
    QString helpBrowser;
    QColor background;
    QString fileName;
    // The old "user commands:" block when moving it to the Open With file
    // failed; it is written back until a later start moves it.
    QString unmovedUserCommands;
    // Whether the block's first line stood on the line of its key.
    bool unmovedOnKeyLine = false;
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

#endif

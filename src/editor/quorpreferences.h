// The editor's settings, one per-user file shared by all editor windows:
// $HOME/.velmorand/QuorPreferences. Every window reads it when it is built;
// it is written only by "Save Current".
#ifndef VELMORAND_EDITOR_QUORPREFERENCES_H
#define VELMORAND_EDITOR_QUORPREFERENCES_H

#include <QString>

class QWidget;

class QuorPreferences
{
public:
    // Reads the file; every value missing or not understood takes its default.
    QuorPreferences();

    // The file's path: HOME, "/" unless it ends with one, ".velmorand/QuorPreferences".
    static QString filePath();

    static const QString defaultToolbarButtons;
    static const QString defaultRightClickMenu;
    // Tab widths above this count as invalid (in the file and the Tabs dialog).
    static constexpr int maxTabWidth = 1000;

    int fontId() const { return m_fontId; }
    int tabWidth() const { return m_tabWidth; }
    int tabStyle() const { return m_tabStyle; }
    bool syntax() const { return m_syntax; }
    bool backup() const { return m_backup; }
    bool toolbar() const { return m_toolbar; }
    QString toolbarButtons() const { return m_toolbarButtons; }
    QString rightClickMenu() const { return m_rightClickMenu; }
    bool parenMatching() const { return m_parenMatching; }
    int wordWrapping() const { return m_wordWrapping; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // The file's text for the given values (header line and twelve entries).
    static QByteArray fileText(int fontId, int tabWidth, int tabStyle, bool syntax, bool backup,
                               bool toolbar, const QString &toolbarButtons,
                               const QString &rightClickMenu, bool parenMatching, int wordWrapping,
                               int columns, int rows);

    // Writes the file from the arguments (through a temporary file that then
    // replaces it); the record's own values stay. A file that cannot be
    // written is reported in a critical box owned by parent; false then.
    bool save(QWidget *parent, int fontId, int tabWidth, int tabStyle, bool syntax, bool backup,
              bool toolbar, const QString &toolbarButtons, const QString &rightClickMenu,
              bool parenMatching, int wordWrapping, int columns, int rows);

private:
    int m_fontId = 4;
    int m_tabWidth = 2;
    int m_tabStyle = 0;
    bool m_syntax = true;
    bool m_backup = true;
    bool m_toolbar = true;
    QString m_toolbarButtons;
    QString m_rightClickMenu;
    bool m_parenMatching = true;
    int m_wordWrapping = 0;
    int m_columns = 80;
    int m_rows = 24;
};

#endif

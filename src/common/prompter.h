// The one way the system asks the user something: message boxes, one-line text
// questions and file or folder choosers all go through the installed Prompter.
// The default prompter shows real dialogs; tests install a scripted one.
#ifndef VELMORAND_COMMON_PROMPTER_H
#define VELMORAND_COMMON_PROMPTER_H

#include <QString>
#include <QStringList>

class QWidget;

class Prompter
{
public:
    enum Icon { NoIcon, Information, Warning, Critical, Question };

    struct Message
    {
        QWidget *parent = nullptr;
        Icon icon = Information;
        QString caption;
        QString text;
        QStringList buttons;   // button texts, left to right
        int defaultButton = 0; // index into buttons
        int escapeButton = -1; // index into buttons; -1: Escape answers the default
    };

    enum FileMode { OpenFile, SaveFile, ExistingDirectory };

    struct FileRequest
    {
        QWidget *parent = nullptr;
        FileMode mode = OpenFile;
        QString caption;
        QString start; // folder or file the chooser starts at
        QString filter;
        bool confirmOverwrite = true; // SaveFile: ask before replacing a file
    };

    virtual ~Prompter();

    // Shows a box and returns the index of the chosen button. Escape, and closing
    // the box through the window manager, answer its escape button, or its
    // default one when it has none.
    virtual int message(const Message &message) = 0;

    // The one-line text question: the entered text when the accepting button was
    // used, "" otherwise.
    virtual QString text(QWidget *parent, const QString &caption, const QString &label,
                         const QString &button, const QString &initial) = 0;

    // A file or folder chooser: the chosen path, or a null string when cancelled.
    virtual QString file(const FileRequest &request) = 0;

    // The installed prompter (the dialog prompter unless another was installed).
    static Prompter *instance();
    // Installs a prompter (not owned) and returns the one it replaces; null puts
    // the dialog prompter back.
    static Prompter *install(Prompter *prompter);
};

// The prompter that shows real dialogs.
class DialogPrompter : public Prompter
{
public:
    int message(const Message &message) override;
    QString text(QWidget *parent, const QString &caption, const QString &label,
                 const QString &button, const QString &initial) override;
    QString file(const FileRequest &request) override;
};

// Shorthands over Prompter::instance().
int messageBox(QWidget *parent, Prompter::Icon icon, const QString &caption, const QString &text,
               const QStringList &buttons, int defaultButton = 0, int escapeButton = -1);
// A critical box with one button (the default and escape button).
void criticalBox(QWidget *parent, const QString &caption, const QString &text,
                 const QString &button = QStringLiteral("OK"));
// An information box with one button (the default and escape button).
void informationBox(QWidget *parent, const QString &caption, const QString &text,
                    const QString &button = QStringLiteral("OK"));

QString getOpenFileName(QWidget *parent, const QString &start, const QString &caption = QString(),
                        const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &start, const QString &caption = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &start,
                             const QString &caption = QString());

#endif

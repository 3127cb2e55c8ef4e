// The tree's in-place name editor: the one-line editor that opens over a row
// for "$newfile", "$newfolder" and "$rename". Return is the editor's own
// returnPressed(); Escape, or the keyboard focus going to anything but a
// popup or another window (a message box about a failed rename), cancels.
#ifndef VELMORAND_TREE_NAMEEDITOR_H
#define VELMORAND_TREE_NAMEEDITOR_H

#include <QLineEdit>

class NameEditor : public QLineEdit
{
    Q_OBJECT
public:
    explicit NameEditor(QWidget *parent);

Q_SIGNALS:
    // Escape, or the focus went elsewhere.
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

#endif

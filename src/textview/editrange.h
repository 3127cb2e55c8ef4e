// The record of one insertion or removal, handed by the text widget to the
// highlighter so that only the lines around an edit are recoloured.
#ifndef VELMORAND_TEXTVIEW_EDITRANGE_H
#define VELMORAND_TEXTVIEW_EDITRANGE_H

#include <QByteArray>

struct EditRange
{
    bool inserted = false; // true for an insertion, false for a removal
    int startCol = 0; // start of the changed range, character index
    int endCol = 0; // end: after the inserted text, or the end of the removed range
    int startLine = 0;
    int endLine = 0;
    QByteArray text; // the inserted or removed text, line feeds included
};

// Read access to a text's lines, as the highlighter and the search need it.
class LineSource
{
public:
    virtual ~LineSource() = default;
    virtual int lineCount() const = 0;
    virtual const QByteArray &line(int index) const = 0;
};

#endif

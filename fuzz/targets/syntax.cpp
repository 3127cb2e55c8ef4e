// The syntax definition parser: SyntaxList::parse on a syntax text made of the
// input, then one highlight of a small fixed text with the elements it made.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "textview/syntax.h"

#include <vector>

namespace {

// Gives the highlighter the text as lines split at each line feed. A text that ends in a line feed
// gets an empty last line, because QByteArray::split keeps empty parts.
class Lines : public LineSource
{
public:
    explicit Lines(const QByteArray &text)
        : m_lines(text.split('\n'))
    { }
    int lineCount() const override { return int(m_lines.size()); }
    // Returns a reference into m_lines, so the index must lie from 0 to lineCount() - 1.
    const QByteArray &line(int index) const override { return m_lines.at(index); }

private:
    QList<QByteArray> m_lines;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SyntaxList list;
    list.parse(fromBytes(bytes));
    // Every element the parser kept must have a non-empty start. The failure detail carries its
    // end and id.
    for (const SyntaxElement &element : list.elements()) {
        fuzz::check(!element.start.isEmpty(), "an element with an empty start",
                    element.end + " " + toBytes(element.id));
        element.kind();
    }
    // Static, so it is built once for all inputs. The blank line and the final line feed give it
    // empty lines too.
    static const Lines sample(
            "int main(void) /* a comment\n * over lines */ { return 0; }\n"
            "// line comment \"with a string\"\n\tif (x == 12) { y = \"a\\\"b\"; }\n\n"
            "#define X 1\n");
    list.highlight(sample, nullptr);
    for (int i = 0; i < list.spanLines(); ++i) {
        for (const SyntaxSpan &span : list.lineSpans(i)) {
            fuzz::check(span.element() >= 0 && span.element() < list.elementCount(),
                        "a span of no element");
            // A column may equal the line's length, which is its end, but may not pass it.
            fuzz::check(span.startCol() <= sample.line(i).size()
                                && span.endCol() <= sample.line(i).size(),
                        "a span beyond its line");
        }
    }
    return 0;
}

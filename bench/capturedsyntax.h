// The shipped generic module's captured-command syntax as a highlighter for
// Qt's own QPlainTextEdit: the colouring the captured-command window gives
// its output, for the programs that measure that widget beside it.
#ifndef VELMORAND_BENCH_CAPTUREDSYNTAX_H
#define VELMORAND_BENCH_CAPTUREDSYNTAX_H

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <utility>
#include <vector>

class CapturedHighlighter : public QSyntaxHighlighter
{
public:
    explicit CapturedHighlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        auto rule = [this](const char *pattern, Qt::GlobalColor color, bool bold) {
            QTextCharFormat format;
            format.setForeground(color);
            if (bold)
                format.setFontWeight(QFont::Bold);
            rules.push_back({QRegularExpression(QString::fromLatin1(pattern)), format});
        };
        rule("^make.*", Qt::gray, false);
        rule("^.*\\snote:.*", Qt::blue, false);
        rule("^.*\\swarning:.*", Qt::darkYellow, true);
        rule("^.*\\serror:.*", Qt::red, true);
        rule("^.*\\*\\*\\*.*", Qt::red, true);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        for (const auto &r : rules) {
            auto it = r.first.globalMatch(text);
            while (it.hasNext()) {
                const auto match = it.next();
                setFormat(int(match.capturedStart()), int(match.capturedLength()), r.second);
            }
        }
    }

private:
    std::vector<std::pair<QRegularExpression, QTextCharFormat>> rules;
};

#endif

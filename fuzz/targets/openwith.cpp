// The Open With list: readUserCommandList on a list file made of the input;
// the list written back must read back as the same entries.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "modules/openwith.h"

namespace {

QString listFile;

QByteArray describe(const UserCommandList &list)
{
    QByteArray text;
    for (const UserCommand &entry : list)
        text += "[" + toBytes(entry.description()) + "|" + toBytes(entry.command()) + "|"
                + (entry.captured() ? "captured" : "detached") + "]\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    listFile = fuzz::privateHome() + QStringLiteral("/OpenWith");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::writeFileOrDie(listFile, bytes);
    UserCommandList first;
    if (readUserCommandList(listFile, first) != UserCommandsRead::Read)
        return 0;
    for (const UserCommand &entry : first)
        first.find(entry.description(), entry.command());

    fuzz::check(writeUserCommandList(listFile, first), "the list cannot be written");
    UserCommandList second;
    const UserCommandsRead again = readUserCommandList(listFile, second);
    fuzz::check(again == UserCommandsRead::Read
                        || (first.isEmpty() && again == UserCommandsRead::Missing),
                "a written list does not read");
    // Reading puts each line's entry at the front and writing keeps list
    // order, so a round trip reverses the list.
    std::reverse(second.begin(), second.end());
    const QByteArray a = describe(first);
    const QByteArray b = describe(second);
    fuzz::check(a == b, "the list reads back different from what was written",
                "written:\n" + a + "reread:\n" + b);
    return 0;
}

// The date-text reader with several captured locale formats: any text gives
// BadDate or a day from 1600 through 3999, and that day, shown in the same
// format, reads back as itself.
//   input: one byte choosing the format and the Epoch, then the text (UTF-8).
#include "FuzzCheck.h"
#include "core/FormatSettings.h"

#include <vector>

using namespace Core;

namespace {

const std::vector<CapturedFormatSettings> &formats()
{
    static const std::vector<CapturedFormatSettings> all = [] {
        std::vector<CapturedFormatSettings> f;
        for (const char *name : {"en_US", "de_DE", "en_GB", "ja_JP", "fr_CA", "ko_KR", "hu_HU", "C"})
            f.push_back(CapturedFormatSettings::fromLocale(QLocale(QString::fromLatin1(name))));
        return f;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto &all = formats();
    const CapturedFormatSettings &fs = all[data[0] % all.size()];
    static const int epochs[] = {1975, 1950, 2000, 0};
    const int epoch = epochs[(data[0] / all.size()) % 4];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const StDate d = IntlTextToStDate(text, fs, epoch);
    FUZZ_CHECK(d == BadDate || (d >= MinStDate && d <= MaxStDate), "a date is BadDate or lies in 1600..3999");
    FUZZ_CHECK(IntlTextToStDate(text, fs, epoch) == d, "the same text reads the same twice");
    if (d != BadDate)
        FUZZ_CHECK(IntlTextToStDate(StDateToText(d, fs), fs, epoch) == d, "a date shown in the format reads back");
    return 0;
}

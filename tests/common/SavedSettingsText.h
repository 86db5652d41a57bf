#pragma once
// Texts that Save Settings writes, spelt out by hand once for the tests that
// compare a whole written file: the window, the core writer and the program.
#include <QByteArray>

#include <initializer_list>

namespace SavedSettingsText {

// Lines joined with `eol` after each one.
inline QByteArray lines(std::initializer_list<const char *> list, const QByteArray &eol)
{
    QByteArray out;
    for (const char *line : list)
        out += QByteArray(line) + eol;
    return out;
}

// The Config keys Save Settings adds after the window size, every setting at
// its default.
inline QByteArray defaultConfigKeys(const QByteArray &eol)
{
    return lines({"Autoscale=0", "StartMaximized=0", "CenterDate=1", "CenterDateMax=0", "ShowGridMax=1", "ShowDOW=1",
                  "ShowDOWMax=1", "HiliteCurrent=1", "ShowLeading=1", "ShowMsgs=1", "ShowHints=0", "StayOnTop=0",
                  "ShowYear=1", "SemiAnnual=0", "WalTitle1=www.bramholt.example", "WalTitle2=Bramholt Revevuziriv",
                  "PrnWrapEvents=1"},
                 eol);
}

// The Fonts section's keys, every font at its default; the title colour's
// key is added spelt "TTlFontColor".
inline QByteArray defaultFontKeys(const QByteArray &eol)
{
    return lines({"TtlFontName=Segoe UI",  "TtlFontStyle=Normal",  "TTlFontColor=Gray",     "TtlFontSize=48",
                  "HdrFontName=Segoe UI",  "HdrFontStyle=Bold",    "HdrFontColor=Black",    "HdrFontSize=24",
                  "MaxHFontName=Segoe UI", "MaxHFontStyle=Normal", "MaxHFontColor=Black",   "MaxHFontSize=48",
                  "CalFontName=Segoe UI",  "CalFontStyle=Bold",    "CalFontColor=Gray",     "CalFontSize=24",
                  "MaxCFontName=Segoe UI", "MaxCFontStyle=Normal", "MaxCFontColor=Gray",    "MaxCFontSize=32",
                  "MsgFontName=Segoe UI",  "MsgFontStyle=Normal",  "MsgFontColor=Black",    "MsgFontSize=10",
                  "MaxMFontName=Segoe UI", "MaxMFontStyle=Normal", "MaxMFontColor=Black",   "MaxMFontSize=12",
                  "DOWFontName=Segoe UI",  "DOWFontStyle=Normal",  "DOWFontColor=Black",    "DOWFontSize=9",
                  "MaxDFontName=Segoe UI", "MaxDFontStyle=Normal", "MaxDFontColor=Black",   "MaxDFontSize=14",
                  "WalFontName=Segoe UI",  "WalFontStyle=Bold",    "WalFontColor=Gray",     "WalFontSize=8"},
                 eol);
}

// The Images and Fonts sections Save Settings adds at the end of a file that
// has neither, with no image set.
inline QByteArray addedImagesAndFonts(const QByteArray &eol)
{
    return eol + lines({"[Images]", "ScaleMonthly=1", "ScaleAnnual=1", "ScaleOrganizer=1"}, eol) + eol
        + lines({"[Fonts]"}, eol) + defaultFontKeys(eol);
}

} // namespace SavedSettingsText

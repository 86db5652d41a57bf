// Both event-file decoders: the direct one (files without a change log) and
// the general one (packet reader, then the current rows) must agree on every
// input; what the event writer makes of the records, both read back equal.
#include "FuzzCheck.h"
#include "core/CodePage1252.h"
#include "events/EventFile.h"

#include <cstdio>

using namespace Core;

using namespace Tarnwick;

namespace {

void show(const char *title, const std::vector<EventRecord> &records)
{
    std::fprintf(stderr, "%s: %zu records\n", title, records.size());
    for (const EventRecord &r : records)
        std::fprintf(stderr, "  date %d msg \"%s\" (%d) pri \"%s\" (%d) rpt %d\n", int(r.date), qPrintable(r.msg),
                     int(r.msg.size()), qPrintable(r.pri), int(r.pri.size()),
                     r.rpt ? int(*r.rpt) : -1);
}

// Shows both lists before a failed comparison aborts.
bool same(const std::vector<EventRecord> &a, const std::vector<EventRecord> &b)
{
    if (a == b)
        return true;
    show("first", a);
    show("second", b);
    return false;
}

bool general(const QByteArray &bytes, std::vector<EventRecord> &out)
{
    DataPacket::Packet packet;
    QString reason;
    return DataPacket::read(bytes, packet, &reason) && EventFile::fromPacket(packet, out, &reason);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<EventRecord> direct, viaPacket;
    QString reason;
    const bool directOk = EventFile::fromBytes(bytes, direct, &reason);
    const bool generalOk = general(bytes, viaPacket);
    FUZZ_CHECK(directOk == generalOk, "direct and general decoders agree on accepting the file");
    if (!directOk)
        return 0;
    FUZZ_CHECK(same(direct, viaPacket), "direct and general decoders give the same records");

    // Asked for an order (here the file's backwards), the reader gives the
    // same records in that order, texts and all, or in file order when it
    // did not ask.
    bool asked = false;
    bool keysAsRead = true;
    const EventFile::RecordOrder backwards = [&](const std::vector<EventRecord> &records) {
        asked = true;
        keysAsRead = records.size() == direct.size();
        for (size_t i = 0; keysAsRead && i < records.size(); ++i)
            keysAsRead = records[i].date == direct[i].date && records[i].pri == direct[i].pri
                         && records[i].rpt == direct[i].rpt && records[i].fileDays == direct[i].fileDays;
        std::vector<quint32> places(records.size());
        for (size_t i = 0; i < places.size(); ++i)
            places[i] = quint32(places.size() - 1 - i);
        return places;
    };
    std::vector<EventRecord> ordered;
    FUZZ_CHECK(EventFile::fromBytes(bytes, ordered, &reason, nullptr, backwards), "the reader with an order accepts it");
    FUZZ_CHECK(keysAsRead, "the order is asked of the records as read");
    const std::vector<EventRecord> expectedOrder =
        asked ? std::vector<EventRecord>(direct.rbegin(), direct.rend()) : direct;
    FUZZ_CHECK(same(ordered, expectedOrder), "the records come in the order asked");

    QByteArray written;
    if (!EventFile::toBytes(direct, written))
        return 0;
    QByteArray general;
    FUZZ_CHECK(DataPacket::write(EventFile::toPacket(direct), general, &reason), "the general writer takes the records");
    FUZZ_CHECK(general == written, "direct and general encoders give the same bytes");
    // A single-byte file holds what Windows-1252 can spell: texts read from
    // Unicode fields come back as the writer spells them.
    std::vector<EventRecord> expected = direct;
    for (EventRecord &r : expected) {
        r.msg = DecodeWindows1252(EncodeWindows1252(r.msg));
        r.pri = DecodeWindows1252(EncodeWindows1252(r.pri));
    }
    std::vector<EventRecord> back, backGeneral;
    FUZZ_CHECK(EventFile::fromBytes(written, back, &reason), "the reader takes what the writer made");
    FUZZ_CHECK(::general(written, backGeneral), "the general reader takes what the writer made");
    FUZZ_CHECK(same(expected, back), "round trip gives the same records");
    FUZZ_CHECK(same(expected, backGeneral), "round trip through the general reader gives the same records");
    return 0;
}

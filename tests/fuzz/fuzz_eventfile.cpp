// Both event-file decoders: the direct one (files without a change log) and
// the general one (packet reader, then the current rows) must agree on every
// input; what the event writer makes of the records, both read back equal.
#include "FuzzCheck.h"
#include "events/EventFile.h"

namespace {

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
    FUZZ_CHECK(direct == viaPacket, "direct and general decoders give the same records");

    QByteArray written;
    if (!EventFile::toBytes(direct, written))
        return 0;
    QByteArray general;
    FUZZ_CHECK(DataPacket::write(EventFile::toPacket(direct), general, &reason), "the general writer takes the records");
    FUZZ_CHECK(general == written, "direct and general encoders give the same bytes");
    std::vector<EventRecord> back, backGeneral;
    FUZZ_CHECK(EventFile::fromBytes(written, back, &reason), "the reader takes what the writer made");
    FUZZ_CHECK(::general(written, backGeneral), "the general reader takes what the writer made");
    FUZZ_CHECK(back == direct, "round trip gives the same records");
    FUZZ_CHECK(backGeneral == direct, "round trip through the general reader gives the same records");
    return 0;
}

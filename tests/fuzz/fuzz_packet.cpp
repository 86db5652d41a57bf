// The binary packet reader: any bytes are read or refused without a fault;
// what it reads, the writer writes and the reader takes back unchanged.
#include "FuzzCheck.h"
#include "events/DataPacket.h"

using namespace Tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    DataPacket::Packet packet;
    QString reason;
    if (!DataPacket::read(bytes, packet, &reason)) {
        FUZZ_CHECK(!reason.isEmpty(), "a refused packet has a reason");
        return 0;
    }
    std::vector<QList<DataPacket::FieldValue>> rows;
    if (!DataPacket::currentRows(packet, rows, &reason))
        FUZZ_CHECK(!reason.isEmpty(), "a change log without current rows has a reason");

    DataPacket::Packet header;
    DataPacket::HeaderInfo info;
    FUZZ_CHECK(DataPacket::readHeader(bytes, header, info, &reason), "a readable packet has a readable header");
    FUZZ_CHECK(header.fields.size() == packet.fields.size(), "header and packet agree on the fields");

    QByteArray written;
    if (!DataPacket::write(packet, written, &reason))
        return 0; // a value that does not fit its field is refused, not cut
    DataPacket::Packet again;
    FUZZ_CHECK(DataPacket::read(written, again, &reason), "the reader takes what the writer made");
    FUZZ_CHECK(again.records.size() == packet.records.size(), "round trip keeps every record");
    FUZZ_CHECK(again.fields.size() == packet.fields.size(), "round trip keeps every field");
    QByteArray rewritten;
    FUZZ_CHECK(DataPacket::write(again, rewritten, &reason), "a packet written once is written again");
    FUZZ_CHECK(rewritten == written, "writing what was read back gives the same bytes");
    return 0;
}

/*
 * Builds the records that the order commands return and releases them again. An encoded result is
 * sized first, then allocated as one block with the record in front and its bytes behind, and the
 * record's pointers lead into that same block. A refusal has no tail and carries only a status.
 * The caller owns the record and gives it back through the free function of its type.
 */
#include "orders/OrderResults.h"

#include "Memory.h"

#include <cstddef>
#include <cstring>
#include <new>

// Pins the layout at build time: moving or resizing a field in the public header stops the build
// here instead of silently shifting what a reader relying on these offsets would find.
static_assert(offsetof(SubmitResultRecord, status) == 0);
static_assert(offsetof(SubmitResultRecord, msg_seq_num) == 8);
static_assert(offsetof(SubmitResultRecord, message) == 16);
static_assert(offsetof(SubmitResultRecord, message_len) == 24);
static_assert(offsetof(SubmitResultRecord, cl_ord_id) == 32);
static_assert(offsetof(SubmitResultRecord, cl_ord_id_len) == 40);
static_assert(sizeof(SubmitResultRecord) == 48);

static_assert(offsetof(CommandResultRecord, status) == 0);
static_assert(offsetof(CommandResultRecord, msg_seq_num) == 8);
static_assert(offsetof(CommandResultRecord, message) == 16);
static_assert(offsetof(CommandResultRecord, message_len) == 24);
static_assert(sizeof(CommandResultRecord) == 32);

namespace veltrane::ffi::orders {

namespace {

// The record first, then `tailBytes` of storage for what it points to.
template <class Record>
Record* allocateRecord(std::size_t tailBytes) {
    void* block = engineAlloc(sizeof(Record) + tailBytes);
    // The braces value-initialise the record, so the pointers and lengths that a refusal never
    // sets start out null and zero.
    return new (block) Record{};
}

// The cast to char* comes before the addition so that sizeof(Record) counts bytes, not records.
// The tail holds only byte data and so needs no alignment.
template <class Record>
char* tailOf(Record* record) {
    return reinterpret_cast<char*>(record) + sizeof(Record);
}

}  // namespace

SubmitResultRecord* newSubmitRefusal(uint8_t status) {
    SubmitResultRecord* record = allocateRecord<SubmitResultRecord>(0);
    record->status = status;
    return record;
}

SubmitResultRecord* newSubmitResult(uint64_t msgSeqNum, const fix::FixMessage& message, std::string_view clOrdId) {
    const std::size_t messageSize = message.frameSize();
    // The last byte is for the id's terminator. A 180-byte message with a 15-character id takes 48
    // + 180 + 15 + 1 = 244 bytes.
    SubmitResultRecord* record = allocateRecord<SubmitResultRecord>(messageSize + clOrdId.size() + 1);
    char* const messageBytes = tailOf(record);
    char* const clOrdIdBytes = messageBytes + messageSize;
    message.writeFrame(messageBytes);
    std::memcpy(clOrdIdBytes, clOrdId.data(), clOrdId.size());
    clOrdIdBytes[clOrdId.size()] = '\0';

    record->status = kStatusEncoded;
    record->msg_seq_num = msgSeqNum;
    record->message = reinterpret_cast<const uint8_t*>(messageBytes);
    record->message_len = messageSize;
    record->cl_ord_id = clOrdIdBytes;
    // The length leaves out the terminator, so readers can use either the length or the NUL.
    record->cl_ord_id_len = clOrdId.size();
    return record;
}

CommandResultRecord* newCommandRefusal(uint8_t status) {
    CommandResultRecord* record = allocateRecord<CommandResultRecord>(0);
    record->status = status;
    return record;
}

CommandResultRecord* newCommandResult(uint64_t msgSeqNum, const fix::FixMessage& message) {
    const std::size_t messageSize = message.frameSize();
    CommandResultRecord* record = allocateRecord<CommandResultRecord>(messageSize);
    // The tail is exactly frameSize() bytes, so the message must not change between measuring and
    // writing.
    message.writeFrame(tailOf(record));

    record->status = kStatusEncoded;
    record->msg_seq_num = msgSeqNum;
    record->message = reinterpret_cast<const uint8_t*>(tailOf(record));
    record->message_len = messageSize;
    return record;
}

}  // namespace veltrane::ffi::orders

// The message and id pointers lead into the freed block, so they die with the record and must not
// be freed separately.
extern "C" void veltrane_free_submit_result(SubmitResultRecord* record) { veltrane::ffi::engineFree(record); }

extern "C" void veltrane_free_command_result(CommandResultRecord* record) { veltrane::ffi::engineFree(record); }

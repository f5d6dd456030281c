#pragma once
// The SMSC kit: an SMPP v3.4 client (the short message entity's side) with the call shape the SMPP
// engine is written against. The engine never encodes a PDU: it fills dictionaries (key, value, type),
// hands them to sx_send, and receives connection events and decoded PDUs in a callback that the kit
// calls on its own threads.
//
// Life of the kit: sx_init (reads SMPP.cfg, see kit_config.h) ... sx_release. Every other call fails
// with kSxErrNotInitialized outside that span.
//
// Connections. sx_connect only records the request and starts the connection's own thread, which
// resolves and connects (with the configured time-out and retry scheme) and then reports, always after
// sx_connect has returned, either a connect confirmation (kSxEvConnectConfirm) or a connect rejection
// (kSxEvConnectReject, result = why). The kit never listens: there are no inbound connections, and
// sx_post of a connect response is refused. Each connection then has one thread that reads PDUs and
// calls the callback for each; the callback runs on that thread and may call any kit function,
// sx_send included (but not sx_release).
//   - Every request sent gets the connection's next sequence number (1, 2, ... wrapping to 1 after
//     0x7FFFFFFF); sx_send writes the number it used back into the dictionary as SEQUENCE_NUMBER.
//   - A response is delivered only when it answers a request of this connection that is still
//     outstanding: same sequence number, command id of the request with bit 31 set (or generic_nack),
//     at most response_timeout_ms (SMPP.cfg) after the request. Responses to unknown, answered or
//     expired requests are dropped (and written to the PDU log when one is configured).
//   - A PDU that cannot be decoded raises kSxEvReceiveReject; a request among them is answered with
//     generic_nack. A stream that cannot be resynchronised (bad command_length) is closed.
//   - The peer closing the connection, or a socket failure, raises kSxEvDisconnectIndication.
//   - sx_disconnect closes the socket and raises kSxEvDisconnectConfirm (unless an indication was
//     already delivered). Called on any thread but the connection's own, it returns only after the
//     connection's thread has ended: its last callback has returned and none follows. Called from a
//     callback of that same connection, it cannot wait for itself: the confirmation then follows as
//     soon as the current callback returns, and is the last callback of that handle.
//   - A handle stays valid (sx_inquire_key works) until its last callback has returned; handles are
//     never reused within a process.
//   - sx_release disconnects what is still open (each gets its confirmation), joins every kit thread
//     and frees every dictionary; no callback runs after it returns. It must not be called from a
//     callback.
//
// Dictionaries are the kit's: sx_dictio_create gives a handle, sx_dictio_release frees it. The
// dictionary of a received PDU (event.dictio) belongs to the kit and is valid only during the callback.
// Keys are the upper-case SMPP field names (pdu_fields.cpp lists them per PDU); unknown optional
// parameters appear as "TLV_xxxx" (tag in four hex digits).
//
// Every call returns true on success and writes a 32-bit result code through its last argument
// (which may be null): kSxSuccess, or one of the kSxErr codes below. sx_result_text names any code,
// event codes included.
//
// Thread-safety: every function may be called from any thread.

#include <cstdint>
#include <span>
#include <string>

namespace qvnx::smsc {

using SxHandle = uint32_t;  // connection handle, 0 = none
using SxDictio = uint32_t;  // dictionary handle, 0 = none

// The event record given to the callback: seven 32-bit words.
struct SxEvent {
  uint32_t event;     // kSxEv... code
  SxHandle handle;    // the connection
  SxDictio dictio;    // received PDU (kSxEvReceivedPdu), else 0
  uint32_t result;    // why (rejections, indications), kSxSuccess otherwise
  uint32_t reserved;  // 0
  uint32_t flag;      // 0
  uint32_t internal;  // the kit's own use
};

// The callback returns 1 (its result is not looked at).
using SxCallback = int (*)(SxEvent* event);

// Value types of dictionary entries.
constexpr uint32_t kSxTypeInteger = 1;  // signed 32-bit number
constexpr uint32_t kSxTypeString = 3;   // text without NUL
constexpr uint32_t kSxTypeBinary = 4;   // bytes
constexpr uint32_t kSxTypeChar = 10;    // 1-byte number
constexpr uint32_t kSxTypeLong = 11;    // unsigned 32-bit number

// Event codes.
constexpr uint32_t kSxEvConnectConfirm = 0x10200201;
constexpr uint32_t kSxEvConnectReject = 0x40200202;
constexpr uint32_t kSxEvConnectIndication = 0x10200203;  // never raised: the kit does not listen
constexpr uint32_t kSxEvConnectResponse = 0x10200204;    // sx_post of it is refused
constexpr uint32_t kSxEvSendReject = 0x40200207;         // not raised: sx_send reports failures itself
constexpr uint32_t kSxEvReceiveReject = 0x4020020B;
constexpr uint32_t kSxEvReceivedPdu = 0x1020020C;
constexpr uint32_t kSxEvDisconnectConfirm = 0x1020020E;
constexpr uint32_t kSxEvDisconnectIndication = 0x10200210;

// Result codes.
constexpr uint32_t kSxSuccess = 0x10000000;
constexpr uint32_t kSxErrNotInitialized = 0x40010001;
constexpr uint32_t kSxErrAlreadyInitialized = 0x40010002;
constexpr uint32_t kSxErrConfig = 0x40010003;        // SMPP.cfg unreadable or invalid
constexpr uint32_t kSxErrHandle = 0x40010004;        // unknown connection handle
constexpr uint32_t kSxErrDictio = 0x40010005;        // unknown dictionary handle
constexpr uint32_t kSxErrArgument = 0x40010006;      // bad argument (null, unknown key, bad port...)
constexpr uint32_t kSxErrKeyNotFound = 0x40010007;
constexpr uint32_t kSxErrType = 0x40010008;          // value of the wrong type for the key or request
constexpr uint32_t kSxErrRange = 0x40010009;         // value too large or text too long for its field
constexpr uint32_t kSxErrCommand = 0x4001000A;       // command id the kit cannot encode
constexpr uint32_t kSxErrNotConnected = 0x4001000B;  // connection not (or no longer) up
constexpr uint32_t kSxErrNoMemory = 0x4001000C;
constexpr uint32_t kSxErrSend = 0x4001000D;          // the socket refused the PDU
constexpr uint32_t kSxErrScheme = 0x4001000E;        // retry scheme not in SMPP.cfg
constexpr uint32_t kSxErrNotSupported = 0x4001000F;  // listening, inbound connections, local binding
constexpr uint32_t kSxErrThread = 0x40010010;        // a kit thread could not be started
constexpr uint32_t kSxErrOnKitThread = 0x40010011;   // sx_release called from a callback
constexpr uint32_t kSxErrHostNotFound = 0x40020001;
constexpr uint32_t kSxErrRefused = 0x40020002;
constexpr uint32_t kSxErrConnectTimeout = 0x40020003;
constexpr uint32_t kSxErrPeerClosed = 0x40020004;
constexpr uint32_t kSxErrSocket = 0x40020005;
constexpr uint32_t kSxErrMalformedPdu = 0x40020006;
constexpr uint32_t kSxErrPduLength = 0x40020007;     // command_length below 16 or above the maximum
constexpr uint32_t kSxErrUnknownCommand = 0x40020008;

// Size of the buffer sx_result_text writes.
constexpr uint32_t kSxTextSize = 256;

// sx_init: reads the configuration file (a relative name, or an empty one meaning "SMPP.cfg", is taken
// in the program directory; a missing file means all defaults) and remembers `callback` for
// connections opened without one. Fails with kSxErrConfig (SxLastConfigError() says which line and
// why) or kSxErrAlreadyInitialized.
bool sx_init(const char* config_file, SxCallback callback, uint32_t* result);
bool sx_release(uint32_t* result);

// Opens a client connection. protocol must be 3 (SMPP), type 0 (outgoing); static, accept, suspend,
// access and local_link are accepted and ignored; local_address must be empty and local_port 0 (the
// kit does not bind locally). retry_scheme names a [scheme NAME] of SMPP.cfg ("Scheme1" always
// exists). user_param is given back by sx_inquire_key(handle, "ua_param"); `callback` null means the
// one of sx_init. The handle arrives in the connect confirmation.
bool sx_connect(uint32_t protocol, uint32_t type, uint32_t is_static, uint32_t accept, uint32_t suspend,
                const char* retry_scheme, uint32_t access, const char* local_address, uint32_t local_link,
                uint32_t local_port, const char* remote_address, uint32_t remote_port, uint32_t user_param,
                SxCallback callback, uint32_t* result);
// mode is accepted and ignored (the close is always orderly: the socket is shut down).
bool sx_disconnect(SxHandle handle, uint32_t mode, uint32_t* result);

// A template entry of sx_dictio_add_list: the key, a length (0; kept for the call shape) and the type.
struct SxKeyDef {
  const char* key;
  uint32_t length;
  uint32_t type;
};
// Its default value: `number` for numeric types, `text` (null = empty) for String and Binary.
struct SxDefault {
  uint32_t number;
  const char* text;
};

// 0 when out of memory.
SxDictio sx_dictio_create();
void sx_dictio_release(SxDictio dictio);
// Adds every key with its default (both spans the same size), replacing existing values.
bool sx_dictio_add_list(SxDictio dictio, std::span<const SxKeyDef> keys, std::span<const SxDefault> values,
                        uint32_t* result);
// Adds or replaces one key. `value` points at: int32_t (Integer), uint32_t (Long), one byte (Char), a
// NUL-terminated text (String; `length` 0, or the number of bytes to take), `length` bytes (Binary).
bool sx_dictio_add(SxDictio dictio, const char* key, const void* value, uint32_t length, uint32_t type,
                   uint32_t* result);
// Reads one key as `type` into `buffer`: numbers need 4 bytes (1 for Char) and convert between the
// numeric types (kSxErrRange when a value does not fit one byte); String writes the text truncated to
// buffer_length - 1 bytes and a NUL; Binary writes at most buffer_length bytes and a NUL when room is
// left. Texts and numbers do not convert (kSxErrType). False with kSxErrKeyNotFound when absent.
bool sx_dictio_inquire(SxDictio dictio, const char* key, uint32_t type, void* buffer, uint32_t buffer_length,
                       uint32_t* result);
// The whole String or Binary value of a key.
bool sx_dictio_inquire(SxDictio dictio, const char* key, std::string* value, uint32_t* result);

// Encodes the dictionary as the PDU its COMMAND_ID names and writes it on the connection. A request gets
// the connection's next sequence number (written back into the dictionary); a response (bit 31 of
// COMMAND_ID set) carries the dictionary's SEQUENCE_NUMBER. Missing body fields are sent as 0 or empty;
// keys the PDU does not have are ignored. Fails without sending anything when a value does not fit its
// field (kSxErrRange, kSxErrType) or the command is unknown (kSxErrCommand).
bool sx_send(SxHandle handle, SxDictio dictio, uint32_t* result);
// Answers a received request (the dictionary of its kSxEvReceivedPdu) with its response PDU: same
// sequence number, command_status 0 when `ok` is 1, else ESME_RSYSERR (8); an empty body (an empty
// message_id where the response has one).
bool sx_send_resp(SxHandle handle, SxDictio request, uint32_t ok, uint32_t* result);
// Keys of a connection: "ua_param" (Integer or Long: the user parameter), "remote_port" and
// "local_port" (Integer or Long), "remote_address" (String).
bool sx_inquire_key(SxHandle handle, const char* key, uint32_t type, void* buffer, uint32_t buffer_length,
                    uint32_t* result);
// Always refused (kSxErrNotSupported): the kit has no inbound connections to accept.
bool sx_post(SxEvent* event, uint32_t* result);
// Readable text of a result or event code into `buffer` (at least kSxTextSize bytes).
bool sx_result_text(uint32_t code, char* buffer, uint32_t* result);

// The same text as a string.
std::string SxResultText(uint32_t code);
// Why the last sx_init failed with kSxErrConfig ("SMPP.cfg line 4: ..."), else empty.
std::string SxLastConfigError();
// What the last successful sx_init started without ("SMPP.cfg: pdu_log ... cannot be written: ..."),
// else empty.
std::string SxConfigNotice();

}  // namespace qvnx::smsc

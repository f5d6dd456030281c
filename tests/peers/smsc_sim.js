'use strict';
// A scripted SMSC for the tests: the npm `smpp` package's server on 127.0.0.1, on a free port.
//
// It answers binds, submit_sm, enquire_link and unbind by itself, with the statuses the test set, and
// reports on stdout, one JSON object a line:
//   {"ev":"listening","port":N}                          once, when ready
//   {"ev":"session","session":S,"remote_port":P}         a client connected
//   {"ev":"pdu","session":S,"command":"submit_sm","command_id":4,"status":0,"seq":1,"fields":{...}}
//                                                        every PDU received; byte fields as NAME_hex
//   {"ev":"sent","session":S,"command":C,"seq":N,"status":X}  every PDU it sent
//   {"ev":"close","session":S}, {"ev":"error","session":S,"message":M}
//   {"ev":"ok","op":OP} / {"ev":"failed","op":OP,"message":M}  after each command
// Commands on stdin, one JSON object a line:
//   {"op":"bind_status","command":"bind_transmitter"|"bind_receiver"|"bind_transceiver"|"*","status":N}
//   {"op":"submit_status","statuses":[N,...]}   statuses of the next submit_sm responses, then 0
//   {"op":"hold_submit"} / {"op":"release_submit"}  keep submit_sm responses back / send the kept ones
//   {"op":"hold_link","after":K}                keep enquire_link responses back, once K more have
//                                               been answered (K 0 when left out)
//   {"op":"release_link","status":N}            send the kept ones with status N; answer the next at once
//   {"op":"submit_nack","status":N}             the next submit_sm is answered with generic_nack (status N)
//   {"op":"listen","on":false|true}             stop taking connections (connects are refused, sessions
//                                               stay) / take them again on the same port
//   {"op":"send","to":T,"command":C,"params":{...},"bytes":{"short_message":"<hex>"}}
//   {"op":"raw","to":T,"hex":"..."}             bytes written as they are
//   {"op":"drop","to":T}                        the connection is cut
//   {"op":"quit"}
// T is a session number, or "transmitter" / "receiver" / "transceiver" for the latest session bound
// that way.

const readline = require('readline');
const smpp = require('smpp');

// Short messages arrive and leave as raw bytes: no GSM 03.38 or Latin-1 conversion.
for (const name of Object.keys(smpp.commands)) {
  const params = smpp.commands[name].params;
  if (params && params.short_message) delete params.short_message.filter;
}
if (smpp.tlvs.message_payload) delete smpp.tlvs.message_payload.filter;

function emit(obj) {
  process.stdout.write(JSON.stringify(obj) + '\n');
}

function fieldsOf(pdu) {
  const skip = new Set(['command', 'command_length', 'command_id', 'command_status', 'sequence_number']);
  const out = {};
  for (const key of Object.keys(pdu)) {
    if (skip.has(key) || typeof pdu[key] === 'function') continue;
    const v = pdu[key];
    if (Buffer.isBuffer(v)) out[key + '_hex'] = v.toString('hex');
    else out[key] = v;
  }
  return out;
}

const bindStatus = {};
let submitStatuses = [];
let holdSubmit = false;
let submitNack = null;
let held = [];
let holdLink = null;  // null: answer; a number: answer that many more, then keep them back
let heldLinks = [];
let nextMessageId = 0x5a000001;
let nextSession = 1;
const sessions = new Map();

function respond(session, pdu, options) {
  const resp = pdu.response(options);
  session.send(resp);
  emit({ev: 'sent', session: session.qvnxId, command: resp.command, seq: resp.sequence_number,
        status: resp.command_status});
}

function answerSubmit(session, pdu) {
  const status = submitStatuses.length ? submitStatuses.shift() : 0;
  const options = {command_status: status};
  if (status === 0) options.message_id = (nextMessageId++).toString(16);
  respond(session, pdu, options);
}

function nackSubmit(session, pdu) {
  const nack = new smpp.PDU('generic_nack', {command_status: submitNack, sequence_number: pdu.sequence_number});
  submitNack = null;
  session.send(nack);
  emit({ev: 'sent', session: session.qvnxId, command: nack.command, seq: nack.sequence_number,
        status: nack.command_status});
}

function onPdu(session, pdu) {
  emit({ev: 'pdu', session: session.qvnxId, command: pdu.command, command_id: pdu.command_id,
        status: pdu.command_status, seq: pdu.sequence_number, fields: fieldsOf(pdu)});
  switch (pdu.command) {
    case 'bind_transmitter':
    case 'bind_receiver':
    case 'bind_transceiver': {
      const status = pdu.command in bindStatus ? bindStatus[pdu.command] : (bindStatus['*'] || 0);
      if (status === 0) session.qvnxKind = pdu.command.substring(5);
      respond(session, pdu, {command_status: status, system_id: 'SIM'});
      break;
    }
    case 'submit_sm':
      if (submitNack !== null) {
        nackSubmit(session, pdu);
      } else if (holdSubmit) {
        held.push({session, pdu});
      } else {
        answerSubmit(session, pdu);
      }
      break;
    case 'enquire_link':
      if (holdLink === 0) {
        heldLinks.push({session, pdu});
      } else {
        if (holdLink !== null) holdLink -= 1;
        respond(session, pdu, {});
      }
      break;
    case 'unbind':
      respond(session, pdu, {});
      break;
    default:
      break;
  }
}

function findSession(to) {
  if (typeof to === 'number') return sessions.get(to);
  let found;
  for (const s of sessions.values()) {
    if (s.qvnxKind === to) found = s;
  }
  return found;
}

function run(cmd) {
  switch (cmd.op) {
    case 'bind_status':
      bindStatus[cmd.command] = cmd.status;
      return;
    case 'submit_status':
      submitStatuses = cmd.statuses.slice();
      return;
    case 'hold_submit':
      holdSubmit = true;
      return;
    case 'release_submit':
      holdSubmit = false;
      for (const h of held) answerSubmit(h.session, h.pdu);
      held = [];
      return;
    case 'hold_link':
      holdLink = cmd.after || 0;
      return;
    case 'release_link':
      holdLink = null;
      for (const h of heldLinks) respond(h.session, h.pdu, {command_status: cmd.status || 0});
      heldLinks = [];
      return;
    case 'submit_nack':
      submitNack = cmd.status;
      return;
    case 'listen':
      // Acknowledged once the change has taken effect.
      if (cmd.on) {
        server.listen(port, '127.0.0.1', () => emit({ev: 'ok', op: 'listen'}));
      } else {
        server.close();
        emit({ev: 'ok', op: 'listen'});
      }
      return 'acknowledged';
    case 'quit':
      for (const s of sessions.values()) s.destroy();
      server.close(() => process.exit(0));
      return;
  }
  const session = findSession(cmd.to);
  if (!session) throw new Error('no session ' + JSON.stringify(cmd.to));
  switch (cmd.op) {
    case 'send': {
      const params = Object.assign({}, cmd.params || {});
      for (const [key, hex] of Object.entries(cmd.bytes || {})) params[key] = Buffer.from(hex, 'hex');
      const pdu = new smpp.PDU(cmd.command, params);
      session.send(pdu);
      emit({ev: 'sent', session: session.qvnxId, command: pdu.command, seq: pdu.sequence_number,
            status: pdu.command_status});
      return;
    }
    case 'raw':
      session.socket.write(Buffer.from(cmd.hex, 'hex'));
      return;
    case 'drop':
      session.destroy();
      return;
    default:
      throw new Error('unknown op ' + cmd.op);
  }
}

const server = smpp.createServer((session) => {
  session.qvnxId = nextSession++;
  sessions.set(session.qvnxId, session);
  emit({ev: 'session', session: session.qvnxId, remote_port: session.socket.remotePort});
  session.on('pdu', (pdu) => onPdu(session, pdu));
  // One malformed PDU must not end the simulator: report it and cut that connection only.
  session.on('error', (e) => {
    emit({ev: 'error', session: session.qvnxId, message: String(e && e.message)});
    session.destroy();
  });
  session.on('close', () => {
    sessions.delete(session.qvnxId);
    emit({ev: 'close', session: session.qvnxId});
  });
});

// A listen that fails (the port taken meanwhile) is reported, not fatal.
server.on('error', (e) => emit({ev: 'error', session: 0, message: String(e && e.message)}));

let port = 0;
server.listen(0, '127.0.0.1', () => {
  port = server.address().port;
  emit({ev: 'listening', port});
});

readline.createInterface({input: process.stdin}).on('line', (line) => {
  if (!line.trim()) return;
  let cmd;
  try {
    cmd = JSON.parse(line);
    if (run(cmd) !== 'acknowledged' && cmd.op !== 'quit') emit({ev: 'ok', op: cmd.op});
  } catch (e) {
    emit({ev: 'failed', op: cmd && cmd.op, message: String(e && e.message)});
  }
}).on('close', () => {
  for (const s of sessions.values()) s.destroy();
  server.close(() => process.exit(0));
});

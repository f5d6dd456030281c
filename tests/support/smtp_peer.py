"""A real SMTP server for tests (aiosmtpd), run with /usr/bin/python3.

Usage: smtp_peer.py --port P --dir D [--cert C --key K] [--refuse ADDRESS ...] [--hold ADDRESS ...
       --hold-seconds S]
Listens on 127.0.0.1:P, offers STARTTLS when given a certificate, refuses the RCPT addresses given with
550, and writes every accepted message to D/mail-N.txt: the envelope lines ("MAIL FROM:<...>",
"RCPT TO:<...>", "TLS:yes|no", "HELO:<name>"), a blank line, then the message bytes as received. A
message to a --hold address is a slow relay's: its data is in hand once D/held-N.txt exists, and the
answer to it (250, the message written) comes S seconds later, unless the client leaves first.
Prints "ready" once it accepts connections and stops when its standard input closes.
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, directory, refuse, hold, hold_seconds):
        self.directory = directory
        self.refuse = {a.lower() for a in refuse}
        self.hold = {a.lower() for a in hold}
        self.hold_seconds = hold_seconds
        self.count = 0
        self.held = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(r.lower() in self.hold for r in envelope.rcpt_tos):
            self.held += 1
            open(os.path.join(self.directory, "held-%d.txt" % self.held), "w").close()
            await asyncio.sleep(self.hold_seconds)
            if server.transport is None or server.transport.is_closing():
                return "421 4.3.0 The client left"  # a relay commits only what it answers
        self.count += 1
        head = "MAIL FROM:<%s>\n" % envelope.mail_from
        head += "".join("RCPT TO:<%s>\n" % r for r in envelope.rcpt_tos)
        head += "TLS:%s\n" % ("yes" if session.ssl is not None else "no")
        head += "HELO:%s\n\n" % session.host_name
        final = os.path.join(self.directory, "mail-%d.txt" % self.count)
        with open(final + ".tmp", "wb") as out:
            out.write(head.encode("latin-1", "replace"))
            out.write(envelope.original_content)
        os.rename(final + ".tmp", final)
        return "250 2.0.0 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--hold", action="append", default=[])
    parser.add_argument("--hold-seconds", type=float, default=30)
    args = parser.parse_args()
    kwargs = {}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        kwargs["tls_context"] = context
    handler = Handler(args.dir, args.refuse, args.hold, args.hold_seconds)
    controller = Controller(handler, hostname="127.0.0.1", port=args.port, decode_data=False, **kwargs)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()

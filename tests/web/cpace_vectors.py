#!/usr/bin/python3
"""The browser pairing's known answers, computed apart from the gateway's C++ and the
web app's TypeScript: CPace over ristretto255 with SHA-512, the key confirmation and
the first sealed message each way, for fixed inputs.

    cpace_vectors.py            prints the vectors as JSON
    cpace_vectors.py --check F  exits non-zero when F differs from what it computes

The group operations are libsodium's ristretto255 functions, called directly (Debian
12's PyNaCl has no bindings for them); the protocol around them (generator string,
transcript, ISK, HKDF, HMAC, nonces) is written here from the protocol's text, and
the sealing is AES-256-GCM from the cryptography package. Before it answers, the
script checks its CPace against the draft's ristretto255 test vector.
"""

import ctypes
import ctypes.util
import hashlib
import hmac
import json
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

sodium = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
if sodium.sodium_init() < 0:
    sys.exit("libsodium could not start")

DSI = b"CPaceRistretto255"
GROUP_ORDER = 2**252 + 27742317777372353535851937790883648493


def with_length(data: bytes) -> bytes:
    length, prefix = len(data), b""
    while length >= 0x80:
        prefix += bytes([length & 0x7F | 0x80])
        length >>= 7
    return prefix + bytes([length]) + data


def lv_cat(*parts: bytes) -> bytes:
    return b"".join(with_length(part) for part in parts)


def generator(prs: bytes, ci: bytes, sid: bytes) -> bytes:
    zpad = max(0, 128 - 1 - len(with_length(prs)) - len(with_length(DSI)))
    hashed = hashlib.sha512(lv_cat(DSI, prs, bytes(zpad), ci, sid)).digest()
    point = ctypes.create_string_buffer(32)
    sodium.crypto_core_ristretto255_from_hash(point, hashed)
    return point.raw


def scalar_mult(scalar: bytes, point: bytes) -> bytes:
    product = ctypes.create_string_buffer(32)
    if sodium.crypto_scalarmult_ristretto255(product, scalar, point) != 0:
        raise ValueError("not a group element, or the identity")
    return product.raw


def isk(sid: bytes, k: bytes, ya: bytes, ada: bytes, yb: bytes, adb: bytes) -> bytes:
    return hashlib.sha512(lv_cat(DSI + b"_ISK", sid, k) + lv_cat(ya, ada) + lv_cat(yb, adb)).digest()


def hkdf_sha256(ikm: bytes, salt: bytes, info: bytes) -> bytes:
    prk = hmac.new(salt, ikm, hashlib.sha256).digest()
    return hmac.new(prk, info + b"\x01", hashlib.sha256).digest()  # one block: 32 bytes


def seal(key: bytes, count: int, plaintext: bytes) -> bytes:
    return AESGCM(key).encrypt(bytes(4) + count.to_bytes(8, "big"), plaintext, None)


def scalar(label: bytes) -> bytes:
    value = int.from_bytes(hashlib.sha512(label).digest(), "little") % GROUP_ORDER
    return value.to_bytes(32, "little")


def check_against_draft() -> None:
    sid = bytes.fromhex("7e4b4791d6a8ef019b936c79fb7f2c57")
    g = generator(b"Password", b"\x0bA_initiator\x0bB_responder", sid)
    ya = bytes.fromhex("da3d23700a9e5699258aef94dc060dfda5ebb61f02a5ea77fad53f4ff0976d08")
    yb = bytes.fromhex("d2316b454718c35362d83d69df6320f38578ed5984651435e2949762d900b80d")
    share_a, share_b = scalar_mult(ya, g), scalar_mult(yb, g)
    k = scalar_mult(ya, share_b)
    expected = {
        "generator": "222b6b195fe84b1652badb6f6a3ae3d24341e7306967f0b8115b40d5698c7e56",
        "Ya": "d6bac480f2c386c394efc7c47adb9925dcd2630b64f240c50f8d0eec482b9157",
        "Yb": "3ea7e0b19560d7c0b0f5734f63b955286dfa8232b5ebe63324e2d9e7433f7258",
        "K": "80b69a8a76457ab6a4d7f887a4bf6b55a2f80ac19c333f917a05fc9887c8b40f",
        "ISK": "b69effbf61b51d56401c0f65601abe428de8206feaaf0e32198896dcae7b35cd"
               "2b38950a39dfd5d4a79164614c2984f7daa460b588c1e80c3fa2068af7900447",
    }
    actual = {"generator": g, "Ya": share_a, "Yb": share_b, "K": k,
              "ISK": isk(sid, k, share_a, b"ADa", share_b, b"ADb")}
    for name, value in expected.items():
        if actual[name].hex() != value:
            sys.exit(f"this script's CPace disagrees with the draft's {name}")


def vectors() -> dict:
    prs = bytes.fromhex("b57476a9cedd66ea271d2323b4fd06029672f544ca7b9b397d6cc9a103d2ce0e")  # ABCD2345
    ci = b"kestrow-web"
    sid = bytes.fromhex("9c0e5a7d13b2f4681a3c5e7f90b2d4e6")
    ada = b"host 5B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0"
    adb = b"kestrow-web 0.1.0"
    ya, yb = scalar(b"kestrow-web browser scalar"), scalar(b"kestrow-web gateway scalar")
    plaintext = b"\x0f" + b"2 0.3.0 viewers,keys,touches"

    g = generator(prs, ci, sid)
    share_a, share_b = scalar_mult(ya, g), scalar_mult(yb, g)
    k = scalar_mult(ya, share_b)
    if scalar_mult(yb, share_a) != k:
        sys.exit("the two sides' K differ")
    session = isk(sid, k, share_a, ada, share_b, adb)
    transcript = lv_cat(share_a, ada) + lv_cat(share_b, adb)
    ka = hkdf_sha256(session, sid, b"kestrow-web confirm browser")
    kb = hkdf_sha256(session, sid, b"kestrow-web confirm gateway")
    kab = hkdf_sha256(session, sid, b"kestrow-web seal browser to gateway")
    kba = hkdf_sha256(session, sid, b"kestrow-web seal gateway to browser")
    ta = hmac.new(ka, transcript, hashlib.sha256).digest()
    tb = hmac.new(kb, transcript, hashlib.sha256).digest()
    fields = {
        "PRS": prs, "CI": ci, "sid": sid, "ADa": ada, "ADb": adb, "ya": ya, "yb": yb,
        "plaintext": plaintext,
        "generator": g, "Ya": share_a, "Yb": share_b, "K": k, "ISK": session,
        "kA": ka, "kB": kb, "Ta": ta, "Tb": tb, "kAB": kab, "kBA": kba,
        "sealedAB": seal(kab, 0, plaintext), "sealedBA": seal(kba, 0, plaintext),
        "offer": b"\x01\x01" + sid,
        "start": b"\x02" + share_a + ada,
        "answer": b"\x03" + share_b + tb + adb,
        "confirm": b"\x04" + ta,
    }
    return {name: value.hex() for name, value in fields.items()}


def main() -> int:
    check_against_draft()
    text = json.dumps(vectors(), indent=2) + "\n"
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as committed:
            if committed.read() != text:
                print(f"{sys.argv[2]} differs from what {sys.argv[0]} computes", file=sys.stderr)
                return 1
        print(f"{sys.argv[2]} holds what {sys.argv[0]} computes")
        return 0
    if len(sys.argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

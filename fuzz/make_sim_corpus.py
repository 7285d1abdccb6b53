#!/usr/bin/python3
"""Writes the seed corpora of the kavro-sim fuzz targets under fuzz/corpus/.

    fuzz/make_sim_corpus.py BUILD_DIR     (BUILD_DIR holds tools/kavroctl/kavroctl)

The framing seeds are real requests of every form, encrypted with the fuzz target's key
"Fuzz-Key-0123456" by kavroctl; the first byte of each seed is the piece length the target
cuts the request into. The data seeds (sim_data_fuzz/*.txt) are kept by hand.
"""
import os
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
corpus = os.path.join(root, "fuzz", "corpus")
kavroctl = os.path.join(sys.argv[1], "tools", "kavroctl", "kavroctl")

with tempfile.TemporaryDirectory() as tmp:
    key = os.path.join(tmp, "fuzz.key")
    fd = os.open(key, os.O_WRONLY | os.O_CREAT, 0o600)
    os.write(fd, b"Fuzz-Key-0123456\n")
    os.close(fd)

    def enc(text):
        return subprocess.check_output([kavroctl, "--key-file", key, "encrypt", text]).decode().strip()

    head = "0000&agent01svc01김상담&TOKEN&"
    requests = {
        "login": ("1001", "0000&agent01&svc01&김상담&01012345678&demo0101&Ignore&"),
        "logout": ("1002", "0000&agent01&svc01&김상담&&TOKEN&&12&"),
        "consult_codes": ("1003", head),
        "preview_list": ("1005", head + "1&카드 혜택 안내&&"),
        "recalls": ("1008", head + "1&&&&&&&&&&"),
        "history": ("1011", head + "C00001&"),
        "info_query": ("1012", head + "01012345678"),
        "call_start": ("1013", head + "&8&01012345678&3&"),
        "call_result_memo": ("1014", head + "C00001&01012345678&1&1&0000&a&b&c&d&memo & more&ID&&"),
        "statistics": ("1017", head),
    }
    out = os.path.join(corpus, "sim_framing_fuzz")
    os.makedirs(out, exist_ok=True)
    for i, (name, (code, plain)) in enumerate(requests.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([i * 7 % 64]) + (code + "&" + enc(plain)).encode())
    with open(os.path.join(out, "cut_login"), "wb") as f:
        f.write(b"\x00" + ("1001&" + enc(requests["login"][1]))[:-10].encode())
    with open(os.path.join(out, "http"), "wb") as f:
        f.write(b"\x05GET / HTTP/1.1\r\n\r\n")

commands = ["help", "ping", "fault 1003 result 9900", "fault 1005 delay 2000", "fault * silent",
            "fault 1014 split 4", "fault 1013 partial 33", "faults", "clear 1003", "clear",
            "journal 5", "journal", "journal clear", "sessions", "kick agent01", "quit"]
out = os.path.join(corpus, "sim_control_fuzz")
os.makedirs(out, exist_ok=True)
for i, c in enumerate(commands):
    with open(os.path.join(out, "cmd%02d" % i), "w") as f:
        f.write(c + "\n")
with open(os.path.join(out, "session"), "w") as f:
    f.write("\n".join(commands) + "\n")

specs = ["1003:result:9900", "1005:delay:2000", "*:silent", "1014:split:4", "1013:partial:33",
         "1001:close", "1017:badhex", "1002:wrongkey", "1011:keepopen", "1003:split"]
out = os.path.join(corpus, "sim_fault_fuzz")
os.makedirs(out, exist_ok=True)
for i, s in enumerate(specs):
    with open(os.path.join(out, "spec%02d" % i), "w") as f:
        f.write(s)
with open(os.path.join(out, "control_words"), "w") as f:
    f.write("1005 delay 2000")

#!/usr/bin/env python3
"""Writes the default seed of kavro-sim (default-seed.txt) from a fixed random seed.

The output is deterministic: running the script again gives the same file. The demo agents'
passwords are listed in ../README.md; only their salted hashes go into the file.

    python3 make_seed.py > default-seed.txt
"""
import hashlib
import random

RNG = random.Random(20251222)

AGENTS = [
    # user ID, service ID, agent name, password (documented demo credentials)
    ("agent01", "svc01", "김상담", "demo0101"),
    ("agent02", "svc01", "이지원", "demo0202"),
    ("agent03", "svc02", "최민수", "demo0303"),
    ("99abc", "svc99", "박테스트", "demo9999"),
]

TITLES = [
    ("2025 신규 가입 안내", 84),
    ("카드 혜택 안내", 76),
    ("보험 만기 안내", 72),
    ("휴면 고객 재접촉", 68),
    ("이벤트 당첨 안내", 60),
]

SURNAMES = "김이박최정강조윤장임한오서신권황안송류홍"
GIVEN = ["민준", "서연", "도윤", "하은", "시우", "지우", "예준", "수아", "주원", "지민",
         "하준", "서윤", "지호", "채원", "건우", "다은", "우진", "예린", "현우", "소율",
         "선우", "지안", "연우", "유나", "정우", "수빈", "승현", "민서", "준서", "가은"]
REGIONS = ["서울 강남구", "서울 마포구", "서울 송파구", "서울 노원구", "부산 해운대구",
           "부산 사하구", "대구 수성구", "인천 연수구", "광주 서구", "대전 유성구",
           "울산 남구", "경기 성남시", "경기 수원시", "경기 고양시", "강원 춘천시",
           "충북 청주시", "전북 전주시", "경남 창원시", "제주 제주시"]
PRODUCTS = ["자동차보험", "실손보험", "종신보험", "신용카드", "체크카드", "정기예금",
            "적금", "인터넷", "휴대폰 요금제", "건강검진"]
AGES = ["20대", "30대", "40대", "50대", "60대"]
GRADES = ["VIP", "우수", "일반", "일반", "신규", ""]

MEMOS = {
    ("1", "0000"): ["상품 설명 완료, 가입 동의", "안내 완료", "혜택 안내 후 신청 완료"],
    ("1", "0001"): ["오후 3시 이후 재통화 요청", "배우자와 상의 후 연락 예정",
                    "회의 중, 내일 다시 연락"],
    ("1", "0002"): ["관심 있음, 자료 문자 발송", "견적 비교 중", "다음 달 가입 검토"],
    ("1", "0003"): ["관심 없음", "이미 가입한 상품 있음"],
    ("1", "0004"): ["타사 상품 이용 중"],
    ("1", "0006"): ["통화 예약 요청", "예약 시간에 상세 안내 예정"],
    ("2", "9002"): ["없는 번호", "번호 변경됨"],
    ("3", "9001"): ["", "신호 가나 받지 않음"],
    ("3", "9002"): ["연락 안 됨"],
    ("4", "9001"): ["통화 중"],
    ("10", "9003"): ["통화 거절", "바로 끊음"],
}

# Last outcome of a customer with history, and how often it occurs.
OUTCOMES = [
    (("1", "0000"), 14), (("1", "0001"), 10), (("1", "0002"), 9), (("1", "0003"), 6),
    (("1", "0004"), 3), (("1", "0006"), 10), (("2", "9002"), 5), (("3", "9001"), 22),
    (("3", "9002"), 4), (("4", "9001"), 8), (("10", "9003"), 4),
]
# Earlier attempts before the last outcome.
EARLIER = [("3", "9001"), ("3", "9001"), ("4", "9001"), ("1", "0001")]


def password_hash(user, password):
    salt = hashlib.sha256(("kavro-sim seed salt " + user).encode()).hexdigest()[:32]
    digest = hashlib.sha256((salt + password).encode()).hexdigest()
    return "sha256$%s$%s" % (salt, digest)


def stamp(day, minute):
    """Day 0 is 2025-11-03; calls fall between 09:00 and 18:00."""
    import datetime
    base = datetime.datetime(2025, 11, 3, 9, 0, 0)
    t = base + datetime.timedelta(days=day, minutes=minute, seconds=RNG.randrange(60))
    return t.strftime("%Y%m%d%H%M%S")


def reservation_stamp():
    import datetime
    base = datetime.datetime(2025, 12, 22, 9, 0, 0)
    t = base + datetime.timedelta(days=RNG.randrange(25), minutes=30 * RNG.randrange(18))
    return t.strftime("%Y%m%d%H%M%S")


def pick_outcome():
    total = sum(w for _, w in OUTCOMES)
    r = RNG.randrange(total)
    for outcome, w in OUTCOMES:
        if r < w:
            return outcome
        r -= w
    return OUTCOMES[-1][0]


def main():
    out = []
    w = out.append
    w("# kavro-sim default seed, written by make_seed.py (do not edit by hand: edit the")
    w("# script and run it again, or copy this file and edit the copy).")
    w("# Format: see tools/kavro-sim/README.md.")
    w("")
    w("[server]")
    w("sftp_address = 127.0.0.1")
    w("sftp_port = 2222")
    w("sftp_directory = /upload/records")
    w("sftp_account = kavro-rec")
    w("use_record = 1")
    w("no_answer_time = 40")
    w("result_count = 2")
    w("new_customer_title = 직접등록")
    w("")
    w("[agents]")
    w("# user ID | service ID | agent name | password hash (kavro-sim --hash-password)")
    for user, svc, name, password in AGENTS:
        w("%s | %s | %s | %s" % (user, svc, name, password_hash(user, password)))
    w("")
    w("[call_results]")
    for code, caption in [("1", "통화성공"), ("2", "결번"), ("3", "무응답"), ("4", "통화중"),
                          ("10", "기타")]:
        w("%s | %s" % (code, caption))
    w("")
    w("[consult_codes]")
    w("# code | caption [| prospect]")
    for code, caption, flag in [("0000", "통화완료", ""), ("0001", "재통화약속", ""),
                                ("0002", "가망고객", "prospect"), ("0003", "관심없음", ""),
                                ("0004", "타사이용", ""), ("0006", "통화예약", ""),
                                ("9001", "부재중", ""), ("9002", "연락안됨", ""),
                                ("9003", "통화거절", "")]:
        w("%s | %s%s" % (code, caption, " | " + flag if flag else ""))
    w("")
    w("[statistics]")
    w("# counter = base value; replies list the values in this order")
    for name, base in [("calls", 42), ("success", 17), ("no_answer", 15), ("busy", 4),
                       ("reservation", 4), ("recall", 3), ("completed", 9), ("dropped", 11)]:
        w("%s = %d" % (name, base))
    w("")

    customers = []
    history = []
    phones = set()
    n = 0
    for title, count in TITLES:
        for _ in range(count):
            n += 1
            key = "C%05d" % n
            while True:
                phone = "010%08d" % RNG.randrange(100000000)
                if phone not in phones:
                    phones.add(phone)
                    break
            name = RNG.choice(SURNAMES) + RNG.choice(GIVEN)
            region = RNG.choice(REGIONS)
            product = "%s / %s" % (RNG.choice(AGES), RNG.choice(PRODUCTS))
            grade = RNG.choice(GRADES)
            customers.append((key, title, phone, name, region, product, grade))
            if RNG.random() < 0.42:
                last = pick_outcome()
                attempts = [RNG.choice(EARLIER) for _ in range(RNG.randrange(3))] + [last]
                day = RNG.randrange(20)
                for result, consult in attempts:
                    day += 1 + RNG.randrange(4)
                    agent = RNG.choice(AGENTS)[2]
                    memo = RNG.choice(MEMOS[(result, consult)])
                    resv = reservation_stamp() if consult == "0006" else ""
                    history.append((key, stamp(day, RNG.randrange(540)), agent, result, consult,
                                    memo, resv))
    w("[customers]")
    w("# key | preview title | telephone | field 1 | field 2 | field 3 | field 4")
    for c in customers:
        w(" | ".join(c))
    w("")
    w("[history]")
    w("# key | call time | agent name | call result | consult code | memo [| reservation]")
    for h in history:
        row = list(h)
        if not row[6]:
            row = row[:6]
        w(" | ".join(row))
    w("")
    w("[info]")
    w("# 13 columns: key | telephone | name | field 2 | field 3 | field 4 | title | last call |")
    w("#             call result | consult result | calls | agent | memo")
    w("X00001 | 0215880000 | 고객센터 대표번호 | 서울 중구 | 대표번호 |  | 외부 조회 |  |  |  | 0 |  | 내부 번호")
    w("X00002 | 01099990001 | 장기 미납 고객 | 경기 부천시 | 40대 / 인터넷 | 주의 | 외부 조회 "
      "| 2025-10-14 11:20 | 1.통화성공 | 0003.관심없음 | 3 | 김상담 | 수납 안내 거부")
    print("\n".join(out))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Synthesizes the game's whole sound set: assets/resources/Sounds/** (.wav) and Music/** (.ogg).

Every sound is made here from oscillators, filters and seeded noise; nothing is recorded or sampled.
Effects are 16-bit PCM mono .wav files; the two music tracks are rendered to a temporary .wav and encoded
with `oggenc -q 3` (the tool stops with a message when oggenc is missing). Running it twice writes the
same bytes: every random choice comes from a generator with a fixed seed, and the Ogg streams get a fixed
serial number.

Loops (engines, nitro, skids) are built on a circle: every event and every filter wraps around the end of
the buffer, so the last sample leads into the first exactly as any sample leads into the next, and a
looping source never clicks at the seam. The car controller plays an engine at pitch 1 at the bottom of a
gear and 2 at the top, so each engine loop is an engine at low-mid revs (firing at 45 to 65 Hz).

Run from anywhere: python3 tools/make_sounds.py
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "assets", "resources")
TAU = 2 * math.pi

LOOP_RATE = 22050   # engines, nitro, skids, crashes: nothing above 11 kHz is missed in a race
CUE_RATE = 44100    # short interface and race cues, where the click's edge matters
MUSIC_RATE = 32000  # encoded to Ogg Vorbis at moderate quality


# ---- output ---------------------------------------------------------------------------------------------

def db(x):
    return 10 ** (x / 20)


def normalize(buf, peak_db):
    peak = max(abs(v) for v in buf) or 1.0
    g = db(peak_db) / peak
    return [v * g for v in buf]


def write_wav(path, buf, rate):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ints = [max(-32767, min(32767, int(round(v * 32767)))) for v in buf]
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(ints), *ints))


def save(rel, buf, rate, peak_db):
    path = os.path.normpath(os.path.join(RESOURCES, rel + ".wav"))
    buf = normalize(buf, peak_db)
    write_wav(path, buf, rate)
    print("wrote %-48s %6.2f s %7d bytes" % (os.path.relpath(path, os.path.join(RESOURCES, "..", "..")),
                                              len(buf) / rate, os.path.getsize(path)))


def save_ogg(rel, buf, rate, peak_db):
    oggenc = shutil.which("oggenc")
    if not oggenc:
        sys.exit("make_sounds: oggenc is not installed (Debian: apt-get install vorbis-tools); "
                 "the music tracks need it")
    path = os.path.normpath(os.path.join(RESOURCES, rel + ".ogg"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "music.wav")
        write_wav(wav, normalize(buf, peak_db), rate)
        # A fixed serial number and no date: the same music gives the same file.
        subprocess.run([oggenc, "-Q", "-q", "3", "-s", "1", "-o", path, wav], check=True)
    print("wrote %-48s %6.2f s %7d bytes" % (os.path.relpath(path, os.path.join(RESOURCES, "..", "..")),
                                              len(buf) / rate, os.path.getsize(path)))


# ---- building blocks ------------------------------------------------------------------------------------

def circular(process, buf):
    """Runs a stateful filter over a loop as if it had always been looping: two laps, the second kept."""
    n = len(buf)
    return process(buf + buf)[n:]


def lowpass1(buf, cutoff, rate):
    a = 1 - math.exp(-TAU * cutoff / rate)
    y = 0.0
    out = []
    for v in buf:
        y += a * (v - y)
        out.append(y)
    return out


def highpass1(buf, cutoff, rate):
    low = lowpass1(buf, cutoff, rate)
    return [v - l for v, l in zip(buf, low)]


def svf(buf, cutoff, q, rate, mode="band"):
    """A state-variable filter, trapezoidal form (stable at any cutoff): 'low', 'band' or 'high'.
    `cutoff` may be a list, one value per sample."""
    k = 1.0 / q
    ic1 = ic2 = 0.0
    out = []
    fixed = not isinstance(cutoff, list)

    def coefficients(fc):
        g = math.tan(math.pi * min(fc, rate * 0.45) / rate)
        a1 = 1 / (1 + g * (g + k))
        return a1, g * a1, g * g * a1
    a1, a2, a3 = coefficients(cutoff) if fixed else (0, 0, 0)
    for i, v in enumerate(buf):
        if not fixed:
            a1, a2, a3 = coefficients(cutoff[i])
        v3 = v - ic2
        v1 = a1 * ic1 + a2 * v3
        v2 = ic2 + a2 * ic1 + a3 * v3
        ic1 = 2 * v1 - ic1
        ic2 = 2 * v2 - ic2
        out.append(v2 if mode == "low" else v1 if mode == "band" else v - k * v1 - v2)
    return out


def remove_dc(buf):
    m = sum(buf) / len(buf)
    return [v - m for v in buf]


def saturate(buf, drive):
    k = math.tanh(drive)
    return [math.tanh(drive * v) / k for v in buf]


def mix(*parts):
    out = [0.0] * max(len(p) for _, p in parts)
    for g, p in parts:
        for i, v in enumerate(p):
            out[i] += g * v
    return out


def add_at(buf, start, samples, gain=1.0, wrap=False):
    n = len(buf)
    for i, v in enumerate(samples):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            break
        if j >= 0:
            buf[j] += gain * v


def env_ad(n, rate, attack, decay):
    """Linear attack over `attack` s, then exponential decay with time constant `decay` s."""
    a = max(1, int(attack * rate))
    return [i / a if i < a else math.exp(-(i - a) / (decay * rate)) for i in range(n)]


def fade_edges(buf, rate, fade_in=0.002, fade_out=0.01):
    n = len(buf)
    a, b = max(1, int(fade_in * rate)), max(1, int(fade_out * rate))
    for i in range(min(a, n)):
        buf[i] *= i / a
    for i in range(min(b, n)):
        buf[n - 1 - i] *= i / b
    return buf


def noise(rng, n):
    return [rng.uniform(-1, 1) for _ in range(n)]


def tone(freq, n, rate, phase=0.0, partials=((1, 1.0),)):
    w = TAU / rate
    return [sum(a * math.sin(k * (phase + w * freq * i)) for k, a in partials) for i in range(n)]


# ---- engines ----------------------------------------------------------------------------------------------
# An engine is a train of firing pulses laid on a circle of whole firing periods. Each pulse is a pressure
# bump (the fundamental and its low harmonics), the exhaust's ringing resonances (the timbre) and a burst
# of combustion noise; the engines differ in firing rhythm, resonances, roughness and what else runs
# alongside (a turbo's whistle). Jitter is drawn per firing, so the loop breathes without repeating a
# single period.

def engine(seed, f0, seconds, resonances, bump=1.0, noise_amount=0.3, noise_band=(900, 1.2), drive=1.5,
           tone_cut=5000, timing_jitter=0.02, amp_jitter=0.1, rhythm=None, misfires=0, pops=0,
           extra=None, rate=LOOP_RATE):
    rng = random.Random(seed)
    n = int(seconds * rate)
    firings = int(round(f0 * seconds))
    assert abs(firings - f0 * seconds) < 1e-9, "the loop must hold whole firing periods"
    period = rate / f0
    body = [0.0] * n
    ring = [0.0] * n
    burst = [0.0] * n
    misfire_at = set(rng.sample(range(firings), misfires)) if misfires else set()
    pop_at = set(rng.sample(range(firings), pops)) if pops else set()
    bump_len = int(period * 0.55)
    ring_len = int(period * 3)
    for k in range(firings):
        step = rhythm[k % len(rhythm)] if rhythm else (0.0, 1.0, 0)
        offset, weight, bank = step
        start = int(round((k + offset + rng.gauss(0, timing_jitter)) * period))
        a = weight * max(0.2, 1 + rng.gauss(0, amp_jitter))
        if k in misfire_at:
            a *= 0.25
        add_at(body, start, [math.sin(math.pi * i / bump_len) ** 2 for i in range(bump_len)], a * bump, wrap=True)
        pulse = [0.0] * ring_len
        for freq, amp, decay in resonances[bank % len(resonances)]:
            fr = freq * (1 + rng.gauss(0, 0.01))
            ph = rng.uniform(0, TAU)
            w = TAU * fr / rate
            d = 1.0 / (decay * rate)
            for i in range(ring_len):
                pulse[i] += amp * math.exp(-i * d) * math.sin(w * i + ph)
        add_at(ring, start, pulse, a, wrap=True)
        nd = 1.0 / (0.18 * period)
        add_at(burst, start, [rng.uniform(-1, 1) * math.exp(-i * nd) for i in range(ring_len)],
               a * (4.0 if k in pop_at else 1.0), wrap=True)
    body = circular(lambda b: lowpass1(b, f0 * 3, rate), body)
    burst = circular(lambda b: svf(b, noise_band[0], noise_band[1], rate), burst)
    out = mix((1.0, body), (1.0, ring), (noise_amount, burst))
    out = remove_dc(out)
    out = normalize(out, 0)
    if extra:
        out = mix((1.0, out), (1.0, extra(rng, n, rate)))
    out = saturate(out, drive)
    out = circular(lambda b: lowpass1(b, tone_cut, rate), out)
    out = circular(lambda b: highpass1(b, 20, rate), out)
    return remove_dc(out)


def four_cylinder():
    # Even firing, sharp pulses, a bright nasal buzz over a firm low end: the all-rounder's hatchback.
    res = [[(240, 0.5, 0.006), (820, 0.8, 0.003), (1750, 0.45, 0.0018), (3100, 0.2, 0.001)]]
    return engine(11, 60, 1.0, res, bump=0.9, noise_amount=0.25, noise_band=(1400, 1.5), drive=2.2,
                  tone_cut=6500, timing_jitter=0.012, amp_jitter=0.08)


def v8():
    # A cross-plane V8: two banks firing in an uneven order, so the firings group into a loping burble
    # under a deep rumble; long, low resonances.
    order = "LRLLRLRR"
    spacing = [0.0, 0.92, 2.06, 2.98, 4.0, 4.9, 6.08, 7.0]  # in nominal firing periods, per cycle of 8
    rhythm = [(spacing[i] - i, 1.15 if order[i] == "L" else 0.9, 0 if order[i] == "L" else 1) for i in range(8)]
    res = [[(95, 1.0, 0.016), (310, 0.6, 0.008), (720, 0.3, 0.004), (1500, 0.1, 0.002)],
           [(105, 1.0, 0.014), (345, 0.55, 0.007), (790, 0.28, 0.0035), (1650, 0.1, 0.002)]]
    return engine(22, 48, 1.0, res, bump=1.3, noise_amount=0.2, noise_band=(500, 1.0), drive=1.8,
                  tone_cut=2600, timing_jitter=0.015, amp_jitter=0.1, rhythm=rhythm)


def turbo_whistle(rng, n, rate):
    # The compressor's whine and the intake's breath; whole cycles over the loop, a slow wobble.
    w1, w2, wob = 1900, 3800, 3
    out = []
    for i in range(n):
        t = i / rate
        ph = TAU * (w1 * t) + 12 / wob * math.sin(TAU * wob * t)
        out.append(0.09 * math.sin(ph) + 0.035 * math.sin(2 * ph) * (0.8 + 0.2 * math.sin(TAU * 2 * t)))
    breath = circular(lambda b: svf(b, 4200, 0.8, rate), noise(rng, n))
    return [a + 0.06 * b for a, b in zip(out, breath)]


def turbo():
    # A smooth, soft-pulsed engine with its turbo's whistle riding on top.
    res = [[(180, 0.6, 0.006), (520, 0.7, 0.004), (1300, 0.35, 0.002)]]
    return engine(33, 64, 1.0, res, bump=1.0, noise_amount=0.12, noise_band=(900, 1.0), drive=1.4,
                  tone_cut=8000, timing_jitter=0.006, amp_jitter=0.05, extra=turbo_whistle)


def rally():
    # A lumpy, hard-driven engine: uneven firings, a misfire or two, the odd pop, a gravelly snarl.
    res = [[(160, 0.7, 0.005), (680, 0.9, 0.0025), (1550, 0.6, 0.0015), (2600, 0.35, 0.0009)]]
    return engine(44, 52, 1.5, res, bump=1.1, noise_amount=0.55, noise_band=(1100, 0.8), drive=3.0,
                  tone_cut=5200, timing_jitter=0.045, amp_jitter=0.3, misfires=3, pops=2)


# ---- other loops ------------------------------------------------------------------------------------------

def nitro():
    # A hiss of escaping gas over a low roar that surges a little.
    rate, seconds = LOOP_RATE, 1.5
    rng = random.Random(55)
    n = int(seconds * rate)
    hiss = circular(lambda b: svf(b, 5200, 0.7, rate, "high"), noise(rng, n))
    hiss = normalize(circular(lambda b: lowpass1(b, 9000, rate), hiss), 0)
    roar = circular(lambda b: svf(b, 160, 1.4, rate, "low"), noise(rng, n))
    roar = normalize(roar, 0)
    mid = circular(lambda b: svf(b, 900, 1.0, rate), noise(rng, n))
    mid = normalize(mid, 0)
    out = []
    for i in range(n):
        t = i / rate
        surge = 1 + 0.18 * math.sin(TAU * 4 * t / 3 * 2) + 0.1 * math.sin(TAU * 6 * t + 1)
        out.append(0.4 * hiss[i] + 0.45 * roar[i] * surge + 0.2 * mid[i] * surge)
    return remove_dc(saturate(normalize(out, 0), 1.2))


def skid_asphalt():
    # A tyre squeal: a rubbery tone that wanders in pitch and judders, with harmonics and a hiss of scrub.
    rate, seconds = LOOP_RATE, 2.0
    rng = random.Random(66)
    n = int(seconds * rate)
    base = 1050
    # Pitch wander from sines with whole cycles over the loop, so the phase returns to where it began.
    wander = [(0.5, 45), (1.5, 20), (7.0, 9), (13.5, 5)]
    phase = 0.0
    out = []
    for i in range(n):
        t = i / rate
        f = base + sum(d * math.sin(TAU * fm * t) for fm, d in wander)
        phase += TAU * f / rate
        judder = 0.75 + 0.25 * math.sin(TAU * 23 * t) * math.sin(TAU * 2.5 * t)
        out.append(judder * (math.sin(phase) + 0.35 * math.sin(2 * phase + 0.4) + 0.18 * math.sin(3 * phase + 1.1)
                             + 0.08 * math.sin(5 * phase)))
    # The phase after the loop must close on a whole number of cycles: base × seconds is whole and the
    # wander integrates to zero over whole cycles.
    scrub = circular(lambda b: svf(b, 3000, 0.7, rate), noise(rng, n))
    scrub = normalize(scrub, 0)
    out = [0.75 * a + 0.2 * b for a, b in zip(out, scrub)]
    return remove_dc(saturate(out, 1.3))


def skid_dirt():
    # Tyres scrubbing loose ground: a rumble of grit and a spray of small stones.
    rate, seconds = LOOP_RATE, 1.6
    rng = random.Random(77)
    n = int(seconds * rate)
    rumble = circular(lambda b: svf(b, 220, 0.9, rate), noise(rng, n))
    rumble = normalize(rumble, 0)
    grit = circular(lambda b: svf(b, 1400, 0.6, rate), noise(rng, n))
    grit = normalize(grit, 0)
    stones = [0.0] * n
    for _ in range(int(seconds * 140)):
        start = rng.randrange(n)
        f = rng.uniform(1800, 5200)
        d = 1.0 / (rng.uniform(0.002, 0.006) * rate)
        amp = rng.uniform(0.2, 1.0)
        ph = rng.uniform(0, TAU)
        add_at(stones, start, [amp * math.exp(-i * d) * math.sin(TAU * f * i / rate + ph) for i in range(300)],
               wrap=True)
    out = []
    for i in range(n):
        t = i / rate
        churn = 0.8 + 0.2 * math.sin(TAU * 5 * t / 1.6 * 1.6) * math.sin(TAU * 1.25 * t)
        out.append(churn * (0.7 * rumble[i] + 0.5 * grit[i]) + 0.35 * stones[i])
    out = circular(lambda b: highpass1(b, 40, rate), out)
    return remove_dc(saturate(out, 1.4))


# ---- crashes ----------------------------------------------------------------------------------------------

def modes(rng, n, rate, table, jitter=0.02):
    """Struck metal: inharmonic modes, each with its own decay."""
    out = [0.0] * n
    for f, a, d in table:
        f *= 1 + rng.gauss(0, jitter)
        ph = rng.uniform(0, TAU)
        w = TAU * f / rate
        k = 1.0 / (d * rate)
        for i in range(n):
            out[i] += a * math.exp(-i * k) * math.sin(w * i + ph)
    return out


def thump(n, rate, f_start, f_end, drop, decay):
    out = []
    ph = 0.0
    for i in range(n):
        t = i / rate
        f = f_end + (f_start - f_end) * math.exp(-t / drop)
        ph += TAU * f / rate
        out.append(math.sin(ph) * math.exp(-t / decay))
    return out


def debris(rng, n, rate, count, spread, f_lo, f_hi):
    out = [0.0] * n
    for _ in range(count):
        start = int(abs(rng.gauss(0, spread)) * rate)
        f = rng.uniform(f_lo, f_hi)
        k = 1.0 / (rng.uniform(0.004, 0.02) * rate)
        a = rng.uniform(0.2, 1.0) * math.exp(-start / (spread * 2 * rate))
        add_at(out, start, [a * math.exp(-i * k) * math.sin(TAU * f * i / rate) for i in range(int(0.08 * rate))])
    return out


def crash_light():
    # A tap: a dull knock of plastic and a short rattle.
    rate = LOOP_RATE
    rng = random.Random(81)
    n = int(0.35 * rate)
    knock = thump(n, rate, 260, 120, 0.01, 0.04)
    crack = [v * e for v, e in zip(svf(noise(rng, n), 2200, 1.2, rate), env_ad(n, rate, 0.0005, 0.012))]
    rattle = debris(rng, n, rate, 10, 0.04, 1500, 4000)
    panel = modes(rng, n, rate, [(410, 0.3, 0.05), (980, 0.2, 0.03), (1720, 0.12, 0.02)])
    return fade_edges(mix((1.0, knock), (0.8, crack), (0.35, rattle), (0.5, panel)), rate, 0.0005, 0.03)


def crash_medium():
    # A crunch: a solid hit, panels ringing, and metal folding for a moment after.
    rate = LOOP_RATE
    rng = random.Random(82)
    n = int(0.8 * rate)
    hit = thump(n, rate, 180, 70, 0.02, 0.09)
    env = env_ad(n, rate, 0.001, 0.07)
    crunch = svf(noise(rng, n), 1300, 0.7, rate)
    grains = [0.0] * n
    for _ in range(60):
        start = int(abs(rng.gauss(0, 0.08)) * rate)
        add_at(grains, start, [rng.uniform(-1, 1) * math.exp(-i / (0.003 * rate)) for i in range(200)],
               rng.uniform(0.3, 1.0))
    grains = svf(grains, 2500, 0.8, rate)
    panel = modes(rng, n, rate, [(330, 0.6, 0.18), (740, 0.45, 0.12), (1190, 0.35, 0.09), (1930, 0.25, 0.06),
                                 (2860, 0.15, 0.04)])
    out = mix((1.0, hit), (0.9, [c * e for c, e in zip(crunch, env)]), (0.6, grains), (0.45, panel))
    return fade_edges(saturate(out, 1.5), rate, 0.0005, 0.08)


def crash_heavy():
    # An impact: a deep boom, a body shell clanging, glass and parts raining down afterwards.
    rate = LOOP_RATE
    rng = random.Random(83)
    n = int(1.6 * rate)
    boom = thump(n, rate, 120, 38, 0.05, 0.25)
    env = env_ad(n, rate, 0.001, 0.15)
    blast = svf(noise(rng, n), 700, 0.6, rate)
    shell = modes(rng, n, rate, [(180, 0.8, 0.45), (420, 0.7, 0.35), (655, 0.55, 0.28), (1010, 0.45, 0.22),
                                 (1480, 0.35, 0.15), (2230, 0.25, 0.1), (3370, 0.15, 0.07)])
    glass = debris(rng, n, rate, 90, 0.35, 3000, 7500)
    parts = debris(rng, n, rate, 40, 0.3, 600, 1800)
    out = mix((1.0, boom), (1.0, [b * e for b, e in zip(blast, env)]), (0.5, shell), (0.22, glass), (0.3, parts))
    return fade_edges(saturate(out, 1.8), rate, 0.0005, 0.2)


# ---- race and interface cues ------------------------------------------------------------------------------

def beep(freq, seconds, rate=CUE_RATE, decay=None):
    n = int(seconds * rate)
    partials = ((1, 1.0), (2, 0.18), (3, 0.22), (5, 0.07))  # a rounded square: clear on a phone speaker
    out = tone(freq, n, rate, partials=partials)
    if decay:
        out = [v * e for v, e in zip(out, env_ad(n, rate, 0.003, decay))]
    return fade_edges(out, rate, 0.003, 0.03)


def countdown():
    return beep(880, 0.28)


def go():
    # An octave above the countdown and held longer, with a fifth for a brighter, final "go".
    n = int(0.75 * CUE_RATE)
    a = beep(1760, 0.75, decay=0.45)
    b = beep(2637, 0.75, decay=0.3)
    return mix((1.0, a), (0.3, b[:n]))


def chime(notes, gap, ring, rate=CUE_RATE, bright=0.3):
    total = gap * (len(notes) - 1) + ring
    out = [0.0] * int(total * rate)
    for k, f in enumerate(notes):
        n = int(ring * rate)
        body = tone(f, n, rate, partials=((1, 1.0), (2, bright), (3, bright * 0.4), (4.2, bright * 0.25)))
        add_at(out, int(k * gap * rate), [v * e for v, e in zip(body, env_ad(n, rate, 0.002, ring / 4))])
    return fade_edges(out, rate, 0.001, 0.02)


def checkpoint():
    # A bright rising pair: time gained.
    return chime([1318.5, 1760.0], 0.09, 0.45)


def speed_trap():
    # A camera's flash: a fast upward zip and a short high blip.
    rate = CUE_RATE
    n = int(0.42 * rate)
    out = []
    ph = 0.0
    for i in range(n):
        t = i / rate
        f = 600 + 2400 * min(1.0, t / 0.12) ** 1.5
        ph += TAU * f / rate
        e = min(1.0, t / 0.005) * (1 if t < 0.12 else math.exp(-(t - 0.12) / 0.03))
        out.append(e * (math.sin(ph) + 0.3 * math.sin(2 * ph)))
    blip = chime([3135.96], 0.0, 0.28, bright=0.15)
    add_at(out, int(0.13 * rate), blip, 0.8)
    return fade_edges(out, rate, 0.001, 0.02)


def button():
    # A crisp, short click.
    rate = CUE_RATE
    rng = random.Random(91)
    n = int(0.06 * rate)
    click = [v * e for v, e in zip(svf(noise(rng, n), 3500, 1.5, rate), env_ad(n, rate, 0.0003, 0.004))]
    blip = [v * e for v, e in zip(tone(1500, n, rate, partials=((1, 1.0), (2, 0.3))), env_ad(n, rate, 0.0005, 0.012))]
    return fade_edges(mix((0.8, click), (0.6, blip)), rate, 0.0003, 0.01)


def buy():
    # Money spent: a till's bell, two bright strikes and a shimmer.
    rate = CUE_RATE
    rng = random.Random(92)
    out = chime([2093.0, 2637.0, 3136.0], 0.07, 0.55, bright=0.5)
    n = len(out)
    shimmer = [v * e for v, e in zip(svf(noise(rng, n), 7000, 2.5, rate), env_ad(n, rate, 0.05, 0.12))]
    clunk = [v * e for v, e in zip(thump(n, rate, 400, 180, 0.01, 0.03), [1.0] * n)]
    return fade_edges(mix((1.0, out), (0.15, shimmer), (0.4, clunk)), rate, 0.001, 0.05)


def change():
    # Something swapped: a short two-step blip, up then down, with a soft swish.
    rate = CUE_RATE
    rng = random.Random(93)
    n = int(0.2 * rate)
    out = [0.0] * n
    for k, f in enumerate((1174.7, 880.0)):
        m = int(0.08 * rate)
        body = tone(f, m, rate, partials=((1, 1.0), (2, 0.25)))
        add_at(out, int(k * 0.06 * rate), [v * e for v, e in zip(body, env_ad(m, rate, 0.002, 0.025))])
    cut = [1500 + 4000 * i / n for i in range(n)]
    swish = [v * e for v, e in zip(svf(noise(rng, n), cut, 1.2, rate), env_ad(n, rate, 0.04, 0.04))]
    return fade_edges(mix((1.0, out), (0.25, swish)), rate, 0.001, 0.02)


def air():
    # Air let out of a valve: a sharp "pssht" that falls away.
    rate = CUE_RATE
    rng = random.Random(94)
    n = int(0.6 * rate)
    cut = [6500 - 3000 * min(1.0, i / n * 1.5) for i in range(n)]
    hiss = svf(noise(rng, n), cut, 0.9, rate, "band")
    env = env_ad(n, rate, 0.008, 0.16)
    thunk = thump(n, rate, 220, 90, 0.01, 0.03)
    return fade_edges(mix((1.0, [h * e for h, e in zip(hiss, env)]), (0.35, thunk)), rate, 0.001, 0.05)


# ---- music ------------------------------------------------------------------------------------------------
# A small sequencer: notes are laid into buses, the buses mixed. Pitches are MIDI numbers.

def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


class Song:
    def __init__(self, bpm, bars, rate=MUSIC_RATE, seed=0):
        self.rate = rate
        self.beat = 60.0 / bpm
        self.bar = 4 * self.beat
        self.bars = bars
        self.n = int((bars * self.bar + 1.5) * rate)  # a tail for the last notes to ring out
        self.rng = random.Random(seed)
        self.buses = {}

    def bus(self, name):
        return self.buses.setdefault(name, [0.0] * self.n)

    def at(self, bar, beat=0.0):
        return int((bar * self.bar + beat * self.beat) * self.rate)

    def put(self, name, bar, beat, samples, gain=1.0):
        add_at(self.bus(name), self.at(bar, beat), samples, gain)


def saw(freq, n, rate, detune=0.0, phase=0.0):
    """A band-limited sawtooth (polyBLEP)."""
    dt = freq * (1 + detune) / rate
    p = phase
    out = []
    for _ in range(n):
        v = 2 * p - 1
        if p < dt:
            x = p / dt
            v -= x + x - x * x - 1
        elif p > 1 - dt:
            x = (p - 1) / dt
            v -= x * x + x + x + 1
        out.append(v)
        p += dt
        if p >= 1:
            p -= 1
    return out


def square(freq, n, rate, vibrato=0.0, vib_rate=5.5):
    out = []
    p = 0.0
    for i in range(n):
        f = freq * (1 + vibrato * math.sin(TAU * vib_rate * i / rate) * min(1.0, i / (0.25 * rate)))
        dt = f / rate
        v = 1.0 if p < 0.5 else -1.0

        def blep(t):
            if t < dt:
                x = t / dt
                return x + x - x * x - 1
            if t > 1 - dt:
                x = (t - 1) / dt
                return x * x + x + x + 1
            return 0.0
        v += blep(p)
        v -= blep((p + 0.5) % 1)
        out.append(v)
        p += dt
        if p >= 1:
            p -= 1
    return out


def kick(rate, punch=1.0):
    n = int(0.4 * rate)
    body = thump(n, rate, 160, 46, 0.03, 0.16)
    click = [math.exp(-i / (0.0015 * rate)) * (1 if i % 6 < 3 else -1) for i in range(n)]
    return fade_edges(mix((1.0, body), (0.15 * punch, click)), rate, 0.0005, 0.02)


def snare(rng, rate, tone_freq=190, length=0.22, bright=3200):
    n = int(length * rate)
    rattle = [v * e for v, e in zip(svf(noise(rng, n), bright, 0.8, rate), env_ad(n, rate, 0.001, length / 4))]
    body = [v * e for v, e in zip(tone(tone_freq, n, rate), env_ad(n, rate, 0.001, 0.04))]
    return fade_edges(mix((1.0, rattle), (0.6, body)), rate, 0.0005, 0.02)


def clap(rng, rate):
    n = int(0.3 * rate)
    env = [0.0] * n
    for k in range(3):
        s = int(k * 0.011 * rate)
        for i in range(s, n):
            env[i] = max(env[i], math.exp(-(i - s) / ((0.004 if k < 2 else 0.07) * rate)))
    return fade_edges([v * e for v, e in zip(svf(noise(rng, n), 1600, 1.1, rate), env)], rate, 0.0005, 0.02)


def hat(rng, rate, length):
    n = int(max(length * 4, 0.02) * rate)
    hiss = svf(noise(rng, n), 8000, 0.9, rate, "high")
    return fade_edges([v * e for v, e in zip(hiss, env_ad(n, rate, 0.0005, length))], rate, 0.0005, 0.005)


def shaker(rng, rate):
    n = int(0.12 * rate)
    hiss = svf(noise(rng, n), 6500, 1.0, rate, "high")
    return fade_edges([v * e for v, e in zip(hiss, env_ad(n, rate, 0.015, 0.03))], rate, 0.001, 0.01)


def bass_note(note, seconds, rate, cutoff=700, res=1.6, env_amount=1400):
    n = int(seconds * rate)
    wave_ = mix((1.0, saw(midi(note), n, rate)), (0.5, tone(midi(note - 12), n, rate)))
    cut = [cutoff + env_amount * math.exp(-i / (0.06 * rate)) for i in range(n)]
    out = svf(wave_, cut, res, rate, "low")
    amp = env_ad(n, rate, 0.003, seconds * 0.9)
    return fade_edges([v * a for v, a in zip(out, amp)], rate, 0.002, 0.015)


def pluck(note, seconds, rate, bright=2500, decay=0.18):
    n = int(seconds * rate)
    wave_ = mix((1.0, saw(midi(note), n, rate)), (0.7, saw(midi(note), n, rate, detune=0.004, phase=0.3)))
    cut = [300 + bright * math.exp(-i / (0.08 * rate)) for i in range(n)]
    out = svf(wave_, cut, 1.2, rate, "low")
    return fade_edges([v * e for v, e in zip(out, env_ad(n, rate, 0.002, decay))], rate, 0.002, 0.02)


def lead_note(note, seconds, rate):
    n = int(seconds * rate)
    wave_ = square(midi(note), n, rate, vibrato=0.006)
    out = svf(wave_, 2800, 0.9, rate, "low")
    amp = [min(1.0, i / (0.01 * rate)) * (0.75 + 0.25 * math.exp(-i / (0.1 * rate))) for i in range(n)]
    return fade_edges([v * a for v, a in zip(out, amp)], rate, 0.005, 0.06)


def pad_chord(notes, seconds, rate, cutoff=1400):
    n = int(seconds * rate)
    out = [0.0] * n
    for k, note in enumerate(notes):
        for d in (-0.006, 0.0, 0.007):
            v = saw(midi(note), n, rate, detune=d, phase=(k * 0.37 + d * 50) % 1)
            for i in range(n):
                out[i] += v[i]
    out = svf(out, cutoff, 0.8, rate, "low")
    a, r = 0.35 * rate, 0.4 * rate
    return [v * min(1.0, i / a, (n - i) / r) for i, v in enumerate(out)]


def epiano(note, seconds, rate):
    # Two-operator FM: a bell-like strike that mellows into a sine.
    n = int(seconds * rate)
    f = midi(note)
    out = []
    for i in range(n):
        t = i / rate
        index = 1.8 * math.exp(-t / 0.25)
        out.append(math.sin(TAU * f * t + index * math.sin(TAU * f * t)) * math.exp(-t / 1.1)
                   * (1 + 0.12 * math.sin(TAU * 4.5 * t)))
    return fade_edges(out, rate, 0.002, 0.08)


def marimba(note, seconds, rate):
    n = int(seconds * rate)
    f = midi(note)
    out = [math.sin(TAU * f * i / rate) * math.exp(-i / (0.35 * rate))
           + 0.3 * math.sin(TAU * 3.98 * f * i / rate) * math.exp(-i / (0.05 * rate))
           + 0.08 * math.sin(TAU * 9.9 * f * i / rate) * math.exp(-i / (0.015 * rate)) for i in range(n)]
    return fade_edges(out, rate, 0.001, 0.05)


def master(song, levels, duck=None, fade_out_bars=2):
    rate = song.rate
    out = [0.0] * song.n
    for name, gain in levels.items():
        b = song.buses.get(name)
        if not b:
            continue
        d = duck if (duck and name in ("bass", "pad")) else None
        for i, v in enumerate(b):
            out[i] += gain * v * (d[i] if d else 1.0)
    out = highpass1(out, 25, rate)
    out = saturate(normalize(out, -0.5), 1.1)
    end = song.at(song.bars)
    start = song.at(song.bars - fade_out_bars)
    for i in range(start, song.n):
        out[i] *= max(0.0, (end + int(0.8 * rate) - i) / (end + int(0.8 * rate) - start)) ** 1.5
    return out


def race_1():
    # Driving electronic, 128 bpm, A minor: Am F C G, four to the floor, an offbeat bass pumping under the
    # kick, a sixteenth-note arpeggio and a square lead over the middle sections.
    s = Song(128, 36, seed=101)
    rate, rng = s.rate, s.rng
    chords = [(57, [57, 60, 64]), (53, [53, 57, 60]), (48, [55, 60, 64]), (55, [55, 59, 62])]
    k, cl, hc, ho = kick(rate), clap(rng, rate), hat(rng, rate, 0.025), hat(rng, rate, 0.12)
    duck = [1.0] * s.n
    melody = [  # (beat within a 4-bar phrase, note, beats)
        (0, 76, 1.5), (1.5, 74, 0.5), (2, 72, 1), (3, 71, 1), (4, 72, 1.5), (5.5, 69, 0.5), (6, 72, 2),
        (8, 67, 1), (9, 72, 1), (10, 76, 1.5), (11.5, 79, 0.5), (12, 78, 0.5), (12.5, 74, 1.5), (14, 71, 2)]
    for bar in range(s.bars):
        root, triad = chords[bar % 4]
        intro, breakdown, outro = bar < 4, 20 <= bar < 24, bar >= 32
        drums = not breakdown
        for beat in range(4):
            if drums:
                s.put("drums", bar, beat, k)
                d0 = s.at(bar, beat)
                for i in range(int(0.3 * rate)):
                    if d0 + i < s.n:
                        duck[d0 + i] = min(duck[d0 + i], 0.35 + 0.65 * min(1.0, i / (0.25 * rate)) ** 2)
                if beat in (1, 3) and not intro:
                    s.put("drums", bar, beat, cl, 0.7)
                s.put("hats", bar, beat + 0.5, ho, 0.35)
            for sixteenth in (0, 0.25, 0.75):
                if not breakdown or bar >= 22:
                    s.put("hats", bar, beat + sixteenth, hc, 0.25 if sixteenth else 0.35)
        if not breakdown:
            for eighth in range(8):
                note = root - 12 + (12 if eighth % 2 else 0)
                s.put("bass", bar, eighth * 0.5, bass_note(note, s.beat * 0.45, rate,
                                                           cutoff=350 if intro else 500, env_amount=900 if intro else 1600))
        if 4 <= bar < 32:
            arp = triad + [triad[0] + 12]
            for step in range(16):
                note = arp[[0, 1, 2, 3, 2, 1, 3, 2][step % 8]] + 12
                s.put("arp", bar, step * 0.25, pluck(note, s.beat * 0.4, rate, bright=1800 + 120 * (bar % 8)), 0.5)
        if bar >= 12 and not outro:
            s.put("pad", bar, 0, pad_chord(triad, s.bar + 0.3, rate, cutoff=900 if bar < 20 else 1300), 0.5)
        if (12 <= bar < 20 or 24 <= bar < 32) and bar % 4 == 0:
            for beat, note, length in melody:
                s.put("lead", bar, beat, lead_note(note, length * s.beat * 0.95, rate))
        if bar == 23:  # a rising sweep into the drop
            n = int(s.bar * rate)
            cut = [400 + 6000 * (i / n) ** 2 for i in range(n)]
            sweep = svf(noise(rng, n), cut, 2.0, rate)
            s.put("fx", bar, 0, [v * (i / n) for i, v in enumerate(sweep)], 0.6)
    levels = {"drums": 1.0, "hats": 0.35, "bass": 0.55, "arp": 0.3, "pad": 0.22, "lead": 0.3, "fx": 0.25}
    return master(s, levels, duck)


def race_2():
    # Lighter: 104 bpm, C major, C G Am F; a soft kick and rimshot, shaker, a round bass, electric-piano
    # chords and a marimba tune.
    s = Song(104, 28, seed=202)
    rate, rng = s.rate, s.rng
    chords = [(48, [60, 64, 67]), (43, [59, 62, 67]), (45, [60, 64, 69]), (41, [60, 65, 69])]
    k, rim, sh = kick(rate, punch=0.4), snare(rng, rate, 330, 0.12, 4500), shaker(rng, rate)
    tune = [  # (beat within a 4-bar phrase, note, beats)
        (0, 76, 1), (1, 79, 1), (2, 81, 0.5), (2.5, 79, 1.5), (4, 74, 1), (5, 76, 1), (6, 79, 2),
        (8, 72, 1), (9, 76, 1), (10, 81, 1), (11, 79, 1), (12, 77, 1.5), (13.5, 76, 0.5), (14, 74, 2)]
    for bar in range(s.bars):
        root, triad = chords[bar % 4]
        intro, outro = bar < 4, bar >= 24
        for step in range(16):
            if not (intro and bar < 2):
                s.put("shaker", bar, step * 0.25, sh, 0.5 if step % 2 else 0.3)
        if not intro:
            for beat in range(4):
                if beat in (0, 2) or (beat == 3 and bar % 2):
                    s.put("drums", bar, beat + (0.5 if beat == 3 else 0), k, 0.9)
                if beat in (1, 3):
                    s.put("drums", bar, beat, rim, 0.55)
            for beat, off in ((0, 0), (1.5, 7), (2, 12), (3, 7)):
                s.put("bass", bar, beat, bass_note(root + off - 12, s.beat * 0.9, rate, cutoff=380, res=0.9,
                                                   env_amount=500))
        for beat in (0, 1.5, 2.5):
            for note in triad:
                s.put("keys", bar, beat, epiano(note, s.beat * 1.6, rate), 0.35)
        if (8 <= bar < 16 or 20 <= bar < 28) and bar % 4 == 0:
            for beat, note, length in tune:
                s.put("lead", bar, beat, marimba(note, max(0.4, length * s.beat), rate))
                s.put("lead", bar, beat + 0.75, marimba(note + 12, 0.3, rate), 0.15)  # a soft echo
    levels = {"drums": 1.0, "shaker": 0.3, "bass": 0.6, "keys": 0.35, "lead": 0.5}
    return master(s, levels)


# ---- the set ----------------------------------------------------------------------------------------------

EFFECTS = [
    # (resource path, synthesis, sample rate, peak dBFS)
    ("Sounds/Vehicles/Engine_FourCylinder", four_cylinder, LOOP_RATE, -4),
    ("Sounds/Vehicles/Engine_V8", v8, LOOP_RATE, -4),
    ("Sounds/Vehicles/Engine_Turbo", turbo, LOOP_RATE, -4),
    ("Sounds/Vehicles/Engine_Rally", rally, LOOP_RATE, -4),
    ("Sounds/Vehicles/Nitro", nitro, LOOP_RATE, -3),
    ("Sounds/Vehicles/Skid_Asphalt", skid_asphalt, LOOP_RATE, -8),
    ("Sounds/Vehicles/Skid_Dirt", skid_dirt, LOOP_RATE, -7),
    ("Sounds/Vehicles/Crash_Light", crash_light, LOOP_RATE, -2),
    ("Sounds/Vehicles/Crash_Medium", crash_medium, LOOP_RATE, -1.5),
    ("Sounds/Vehicles/Crash_Heavy", crash_heavy, LOOP_RATE, -1),
    ("Sounds/Race/Countdown", countdown, CUE_RATE, -10),  # a steady tone: loud for its peak
    ("Sounds/Race/Go", go, CUE_RATE, -4),
    ("Sounds/Race/Checkpoint", checkpoint, CUE_RATE, -6),
    ("Sounds/Race/SpeedTrap", speed_trap, CUE_RATE, -6),
    ("Sounds/UI/Button", button, CUE_RATE, -8),
    ("Sounds/UI/Buy", buy, CUE_RATE, -6),
    ("Sounds/UI/Change", change, CUE_RATE, -8),
    ("Sounds/UI/Air", air, CUE_RATE, -7),
]

MUSIC = [
    ("Music/Race_1", race_1),
    ("Music/Race_2", race_2),
]


def main():
    only = set(sys.argv[1:])  # optional: the names (last path segment) to remake
    for rel, make, rate, peak in EFFECTS:
        if not only or rel.rsplit("/", 1)[1] in only:
            save(rel, make(), rate, peak)
    for rel, make in MUSIC:
        if not only or rel.rsplit("/", 1)[1] in only:
            # Below -1 dBFS with room for the encoder's overshoot.
            save_ogg(rel, make(), MUSIC_RATE, -2.0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Makes demo.aud, Sonorel's demo sound: four seconds of a soft bell arpeggio.

Synthesizes 22050 Hz mono 16-bit samples, encodes them as Westwood AUD with IMA ADPCM
(4-bit codes, low nibble first, the decoder state running on across chunks) in chunks
of 512 packed bytes as the games ship them, the last chunk shorter. The encoder picks,
for every sample, the code whose decoded value comes closest, decoding exactly as the
player does; so what the player plays is what this script reports as decoded.

    make-demo.py [OUTPUT]           writes OUTPUT (default: demo.aud beside this script)
    make-demo.py --decoded OUTPUT   also writes the decoded samples to OUTPUT.raw
"""

import math
import os
import struct
import sys

RATE = 22050
SECONDS = 4.0

STEP_TABLE = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
    50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230,
    253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963,
    1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
    3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
]
# Step-index change by a code's magnitude: small codes shrink the step, large grow it.
INDEX_TABLE = [-1, -1, -1, -1, 2, 4, 6, 8]

CHUNK_BYTES = 512
CHUNK_ID = 0x0000DEAF  # the chunk headers' spare bytes as the games write them


def synthesize():
    """A C major arpeggio of soft bells over a quiet pad, fading at the end."""
    count = int(RATE * SECONDS)
    count -= count % 2  # two codes per packed byte
    notes = [(0.00, 523.25), (0.35, 659.25), (0.70, 783.99), (1.05, 1046.50),
             (1.60, 783.99), (1.95, 659.25), (2.30, 523.25)]
    pad = [261.63, 329.63, 392.00]
    samples = []
    for n in range(count):
        t = n / RATE
        value = 0.0
        for start, freq in notes:
            age = t - start
            if age < 0:
                continue
            attack = min(1.0, age / 0.005)
            envelope = attack * math.exp(-age * 2.2)
            # A bell: the fundamental and two quieter, faster-fading partials.
            value += envelope * (0.55 * math.sin(2 * math.pi * freq * age)
                                 + 0.20 * math.exp(-age * 3.0) * math.sin(2 * math.pi * 2.0 * freq * age)
                                 + 0.08 * math.exp(-age * 5.0) * math.sin(2 * math.pi * 3.01 * freq * age))
        swell = min(1.0, t / 0.8) * min(1.0, (SECONDS - t) / 1.2)
        value += swell * 0.06 * sum(math.sin(2 * math.pi * f * t) for f in pad)
        fade = min(1.0, (SECONDS - t) / 0.25)
        samples.append(int(round(max(-1.0, min(1.0, 0.42 * value * fade)) * 32767)))
    return samples


def decode_code(code, predictor, index):
    step = STEP_TABLE[index]
    difference = step * (code & 7) // 4 + step // 8
    if code & 8:
        difference = -difference
    predictor = max(-32768, min(32767, predictor + difference))
    index = max(0, min(88, index + INDEX_TABLE[code & 7]))
    return predictor, index


def reference_difference(code, step):
    """The IMA reference decoder's difference: a sum of shifted steps."""
    difference = step >> 3
    if code & 4:
        difference += step
    if code & 2:
        difference += step >> 1
    if code & 1:
        difference += step >> 2
    return -difference if code & 8 else difference


def multiplied_difference(code, step):
    """The difference as decoders that multiply once compute it (FFmpeg's among them)."""
    difference = (2 * (code & 7) + 1) * step >> 3
    return -difference if code & 8 else difference


def decoders_agree(code, index):
    step = STEP_TABLE[index]
    magnitude = step * (code & 7) // 4 + step // 8
    ours = -magnitude if code & 8 else magnitude
    return ours == reference_difference(code, step) == multiplied_difference(code, step)


def encode(samples):
    """Returns the packed codes and the samples the player will decode from them.

    IMA ADPCM decoders round the difference in slightly different ways. Codes on which
    the player's decoder, the IMA reference decoder and the single-multiplication form
    (FFmpeg's) would disagree are never chosen, so all of them decode this file to
    exactly the same samples, which makes it a fair reference in comparisons.
    """
    predictor, index = 0, 0
    codes, decoded = [], []
    for sample in samples:
        candidates = [c for c in range(16) if decoders_agree(c, index)]
        best = min(candidates, key=lambda c: abs(decode_code(c, predictor, index)[0] - sample))
        predictor, index = decode_code(best, predictor, index)
        codes.append(best)
        decoded.append(predictor)
    packed = bytes(codes[i] | (codes[i + 1] << 4) for i in range(0, len(codes), 2))
    return packed, decoded


def aud_file(packed):
    chunks = []
    for offset in range(0, len(packed), CHUNK_BYTES):
        payload = packed[offset:offset + CHUNK_BYTES]
        chunks.append(struct.pack('<HHI', len(payload), 4 * len(payload), CHUNK_ID) + payload)
    data = b''.join(chunks)
    output_size = 4 * len(packed)
    flags, compression = 2, 99
    header = struct.pack('<HiiBB', RATE, len(data), output_size, flags, compression)
    return header + data


def main(argv):
    decoded_path = None
    if len(argv) >= 2 and argv[0] == '--decoded':
        decoded_path = argv[1]
        argv = argv[2:]
    out = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'demo.aud')
    packed, decoded = encode(synthesize())
    with open(out, 'wb') as f:
        f.write(aud_file(packed))
    if decoded_path:
        with open(decoded_path, 'wb') as f:
            f.write(struct.pack('<%dh' % len(decoded), *decoded))
    print('%s: %d samples, %.2f s' % (out, len(decoded), len(decoded) / RATE))


if __name__ == '__main__':
    main(sys.argv[1:])

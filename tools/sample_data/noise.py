"""A position hash for the generated pictures: the same bytes on every machine."""


def cell_hash(ix, iy, channel):
    """-128..127 from a grid position and a channel."""
    h = (ix * 73856093) ^ (iy * 19349663) ^ (channel * 83492791) ^ 0x5BD1E995
    h &= 0xFFFFFFFF
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & 0xFFFFFFFF
    h ^= h >> 12
    h = (h * 0x297A2D39) & 0xFFFFFFFF
    h ^= h >> 15
    return (h & 0xFF) - 128

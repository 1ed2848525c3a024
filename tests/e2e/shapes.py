"""The shapes and pictures of the catalogue that the end-to-end tests look
for on the screen, typed from the catalogue rather than read from the
program's sources, so a fault there shows here too."""

# Rectangles (left, top, right, bottom), right and bottom exclusive, in the
# shape's own pixels.
PERFORMER_STACKED = [  # shape 0
    (5, 1, 7, 2), (5, 2, 8, 3), (3, 3, 9, 4), (2, 4, 7, 6), (8, 4, 10, 6),
    (2, 6, 10, 7), (2, 7, 9, 8), (3, 8, 8, 9), (3, 9, 7, 10), (2, 10, 7, 13),
    (2, 13, 6, 14), (3, 14, 6, 15), (2, 15, 6, 18), (3, 18, 6, 19), (3, 19, 7, 21),
    (2, 21, 4, 23), (5, 21, 7, 23), (1, 23, 4, 24), (5, 23, 7, 24), (1, 24, 8, 26)]
PERFORMER_STANDING = [  # shape 2
    (2, 1, 4, 3), (3, 3, 5, 6), (3, 6, 7, 7), (3, 7, 8, 8), (2, 8, 8, 11),
    (3, 11, 7, 12), (2, 12, 6, 16), (1, 16, 5, 19), (1, 19, 6, 20), (2, 20, 7, 21),
    (4, 21, 7, 23), (3, 23, 6, 24), (2, 24, 5, 25), (2, 25, 6, 26)]
PERFORMER_STRETCHED = [  # shape 3
    (2, 1, 4, 3), (3, 3, 5, 6), (3, 6, 7, 7), (3, 7, 8, 8), (2, 8, 8, 11),
    (3, 11, 7, 12), (2, 12, 6, 20), (3, 20, 6, 27), (4, 27, 6, 29), (3, 29, 6, 31),
    (4, 31, 7, 32)]
SEESAW_LEFT_DOWN = [  # shape 5
    (86, 1, 89, 2), (80, 2, 89, 3), (74, 3, 88, 4), (68, 4, 84, 5), (62, 5, 78, 6),
    (57, 6, 71, 7), (51, 7, 65, 8), (45, 8, 58, 9), (38, 9, 52, 10), (32, 10, 46, 11),
    (25, 11, 38, 12), (43, 11, 47, 12), (18, 12, 32, 13), (43, 12, 47, 13),
    (12, 13, 25, 14), (42, 13, 48, 14), (5, 14, 19, 15), (42, 14, 48, 15),
    (1, 15, 12, 16), (41, 15, 49, 16), (1, 16, 6, 17), (41, 16, 49, 17)]
# Shape 7, the seesaw tipped to its right end, is shape 5 mirrored.
SEESAW_RIGHT_DOWN = [(90 - r, t, 90 - l, b) for (l, t, r, b) in SEESAW_LEFT_DOWN]
WEIGHT = [  # shape 8
    (6, 1, 8, 2), (5, 2, 6, 4), (8, 2, 9, 4), (4, 4, 10, 5), (3, 5, 11, 7),
    (2, 7, 12, 10), (1, 10, 13, 14), (2, 14, 13, 15)]

# Window sizes in twips; fixed, whatever the screen's twips per pixel.
SEESAW_TWIPS = (1350, 270)
PERFORMER_TWIPS = (180, 405)
WEIGHT_TWIPS = (210, 240)

BLACK, SILVER, RED, GREY, WHITE = (0, 0, 0), (192, 192, 192), (255, 0, 0), (128, 128, 128), (255, 255, 255)

SEESAW_PICTURE_ROWS = """\
..........................................................................................
......................................................................................KKK.
................................................................................KKKKKKKKK.
..........................................................................KKKKKKKKKKSSSS..
....................................................................KKKKKKKKKKSSSSSS......
..............................................................KKKKKKKKKSSSSSSS............
.........................................................KKKKKKKKSSSSSS...................
...................................................KKKKKKKSSSSSSS.........................
.............................................KKKKKKKSSSSSS................................
......................................KKKKKKKSSSSSSS......................................
................................KKKKKKSSSSSSSR............................................
.........................KKKKKKKSSSSSS.....RRRR...........................................
..................KKKKKKKSSSSSSS...........RRRR...........................................
............KKKKKKKSSSSSS.................RRRRRR..........................................
.....KKKKKKKSSSSSSS.......................RRRRRR..........................................
.KKKKKSSSSSS.............................RRRRRRRR.........................................
.KSSSS...................................RRRRRRRR.........................................
..........................................................................................
""".splitlines()

WEIGHT_PICTURE_ROWS = """\
..............
......KK......
.....K..K.....
.....K..K.....
....KKKKKK....
...KGGGGGGK...
...KGGGGGGK...
..KGGGGGGGGK..
..KWGWWWGGGK..
..KWGWGWGGWK..
.KGWGWGWGWWWK.
.KGWGWGWGGWGK.
.KGWGWWWGGWWK.
.KGGGGGGGGGGK.
..KKKKKKKKKKK.
..............
""".splitlines()


def _picture(rows, legend):
    return {(x, y): legend[c] for y, row in enumerate(rows) for x, c in enumerate(row) if c != "."}


# Colour of every pixel inside the outline, keyed by (x, y).
SEESAW_PICTURE = _picture(SEESAW_PICTURE_ROWS, {"K": BLACK, "S": SILVER, "R": RED})
SEESAW_TIPPED_PICTURE = {(89 - x, y): c for (x, y), c in SEESAW_PICTURE.items()}
WEIGHT_PICTURE = _picture(WEIGHT_PICTURE_ROWS, {"K": BLACK, "G": GREY, "W": WHITE})


def pixels(rects, dx=0, dy=0, scale=1):
    """The set of pixels that rectangles cover, moved by (dx, dy) after
    scaling by a whole factor."""
    out = set()
    for left, top, right, bottom in rects:
        for y in range(top * scale, bottom * scale):
            for x in range(left * scale, right * scale):
                out.add((x + dx, y + dy))
    return out

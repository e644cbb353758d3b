"""Where the game draws things, in game pixels (320x240)."""

# Tile kinds, in the column order of images/images.bmp.
ROUGH, TREES, FAIRWAY, WATER, BUNKER, GREEN, CUP, TEE = range(8)
TILE_NAMES = ["rough", "trees", "fairway", "water", "bunker", "green", "cup",
              "tee"]
UNKNOWN = -1
COLS, ROWS = 32, 22
FLAG = (230, 40, 40)
FIELD_GROUND = (0, 51, 0)  # the message boxes' and the font's ground

# Message boxes by TYPE: x, y, width, height in game pixels.
BOXES = {1: (80, 100, 160, 20), 2: (80, 95, 160, 30), 3: (30, 10, 260, 200),
         4: (5, 100, 310, 20), 5: (15, 20, 290, 130)}

# The y of each line of text the game writes in a box of each TYPE.
BOX_ROWS = {
    1: [105],
    2: [99, 111],
    3: [18, 36] + [48 + 12 * i for i in range(9)] + [156, 170, 194],
    4: [105],
    5: [30, 46, 60, 74, 88, 102, 116, 130],
}

# The information line: its y, and the character columns of its values.
INFO_Y = 225
INFO_X = 5
INFO_YARDS_COLUMN = 13
INFO_SHOTS_COLUMN = 29

# The aim's three digits on the control panel.
AIM_X, AIM_Y = 18, 35

#!/usr/bin/python3
"""Draws lines of words on a white 300 dpi page and saves it as a PBM.

    draw_page.py OUT.pbm WIDTH LENGTH SIZE "first line" "second line" ...

Each line is drawn at the left margin, one below the other (single spaced),
in DejaVu Sans of SIZE pixels. Lines such as "Name | City" make a table instead: each part in a
cell of its own, columns of equal width, with rules around the cells. Prints
one line per word: "word left top right bottom", the box of its ink in pixels
(right and bottom one past), in the order drawn (a table's row by row).
"""
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
RULE = 3  # pixels


def main():
    out, width, length, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rows = [line.split(" | ") for line in sys.argv[5:]]
    font = ImageFont.truetype(FONT, size)
    page = Image.new("1", (width, length), 1)
    draw = ImageDraw.Draw(page)
    margin = size * 2
    columns = max(len(cells) for cells in rows)
    pitch = size * 2 if columns > 1 else size * 3 // 2
    lefts = [margin + column * (width - 2 * margin) // columns for column in range(columns)]
    inset = size // 2 if columns > 1 else 0
    space = draw.textlength(" ", font=font)
    for row, cells in enumerate(rows):
        for column, cell in enumerate(cells):
            x, y = lefts[column] + inset, margin + row * pitch
            for word in cell.split():
                left, top, right, bottom = draw.textbbox((x, y), word, font=font)
                draw.text((x, y), word, font=font, fill=0)
                print(word, left, top, right, bottom)
                x = round(x + draw.textlength(word, font=font) + space)
    if columns > 1:
        top, right = margin - inset, width - margin
        bottom = top + len(rows) * pitch
        for row in range(len(rows) + 1):
            draw.rectangle([lefts[0], top + row * pitch, right, top + row * pitch + RULE - 1], fill=0)
        for x in lefts + [right]:
            draw.rectangle([x, top, x + RULE - 1, bottom + RULE - 1], fill=0)
    page.save(out)


main()

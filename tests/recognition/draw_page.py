#!/usr/bin/python3
"""Draws lines of words on a white 300 dpi page and saves it as a PBM.

    draw_page.py OUT.pbm WIDTH LENGTH SIZE "first line" "second line" ...

Each line is drawn at the left margin, one below the other, in DejaVu Sans of
SIZE pixels. Prints one line per word: "word left top right bottom", the box
of its ink in pixels (right and bottom one past), in the order drawn.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def main():
    out, width, length, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    font = ImageFont.truetype(FONT, size)
    page = Image.new("1", (width, length), 1)
    draw = ImageDraw.Draw(page)
    margin = size * 2
    y = margin
    space = draw.textlength(" ", font=font)
    for line in sys.argv[5:]:
        x = margin
        for word in line.split():
            left, top, right, bottom = draw.textbbox((x, y), word, font=font)
            draw.text((x, y), word, font=font, fill=0)
            print(word, left, top, right, bottom)
            x = round(x + draw.textlength(word, font=font) + space)
        y += size * 2
    page.save(out)


main()

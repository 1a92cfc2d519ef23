#!/usr/bin/env python3
"""Writes the map's embedded geometry under resources/world from survey data.

Sources (all Debian packages; only needed to regenerate, never to build):
  - Natural Earth countries (1:50m, 1:110m) and first-order admin areas (1:50m) from
    r-cran-rnaturalearthdata, read with r-base-core and r-cran-sp. Natural Earth is in
    the public domain.
  - Rivers from the GSHHG/WDBII data of gmt-gshhg-low, read with gmt (LGPL-3 data,
    see /usr/share/doc/gmt-gshhg-low/copyright).
No packaged data set carries submarine cables, so that file is not written: its layer
is registered without shapes.

Usage: make_world_geometry.py [output folder]   (default: resources/world)
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def export_polygons(obj, code_column, workdir):
    """Feature list [(code, name, [ring of (lon, lat)])] of one Natural Earth object."""
    out = os.path.join(workdir, obj + ".txt")
    subprocess.run(["Rscript", os.path.join(HERE, "export_natural_earth.R"), obj, code_column, out],
                   check=True, stdout=subprocess.DEVNULL)
    features = []
    with open(out, encoding="utf-8") as text:
        for line in text:
            line = line.rstrip("\n")
            if line.startswith("F "):
                code, _, name = line[2:].partition("\t")
                features.append((code, name, []))
            elif line == "R":
                features[-1][2].append([])
            elif line:
                lon, lat = line.split()
                features[-1][2][-1].append((float(lon), float(lat)))
    return features


def rounded_ring(ring, digits):
    points = []
    for lon, lat in ring:
        point = [round(lon, digits), round(lat, digits)]
        if not points or points[-1] != point:
            points.append(point)
    return points


def country_file(features):
    countries = []
    for code, name, rings in features:
        kept = [r for r in (rounded_ring(ring, 2) for ring in rings) if len(r) >= 2]
        if kept:
            countries.append({"iso2": code, "name": name, "rings": kept})
    return {"countries": countries}


def chain_segments(segments):
    """Joins undirected segments that meet end to end into polylines."""
    ends = {}
    for index, (a, b) in enumerate(segments):
        ends.setdefault(a, []).append(index)
        ends.setdefault(b, []).append(index)
    used = [False] * len(segments)

    def walk(start, index):
        line = [start]
        point = start
        while index is not None:
            used[index] = True
            a, b = segments[index]
            point = b if a == point else a
            line.append(point)
            following = [i for i in ends[point] if not used[i]]
            # A junction of three or more ends a line, so no line takes a wrong turn.
            index = following[0] if len(ends[point]) == 2 and following else None
        return line

    lines = []
    # Start at the open ends and junctions first, then at what is left (closed loops).
    for point, indexes in ends.items():
        if len(indexes) != 2:
            for index in indexes:
                if not used[index]:
                    lines.append(walk(point, index))
    for index, (a, _) in enumerate(segments):
        if not used[index]:
            lines.append(walk(a, index))
    return lines


def admin1_file(features):
    """The borders between first-order areas: the edges two areas share (coasts are drawn by the countries)."""
    owners = {}
    for state, (_, _, rings) in enumerate(features):
        for ring in rings:
            points = [tuple(p) for p in rounded_ring(ring, 3)]
            for a, b in zip(points, points[1:]):
                owners.setdefault(frozenset((a, b)), set()).add(state)
    shared = [tuple(edge) for edge, states in owners.items() if len(states) >= 2 and len(edge) == 2]
    return {"admin1": [{"line": [[lat, lon] for lon, lat in line]} for line in chain_segments(shared) if len(line) >= 2]}


def rivers_file():
    text = subprocess.run(["gmt", "coast", "-Rd", "-Dl", "-I1", "-I2", "-M"], check=True,
                          capture_output=True, text=True).stdout
    segments = []
    line = []
    for row in text.splitlines() + [">"]:
        if row.startswith(">"):
            points = [p for i, p in enumerate(line) if i == 0 or p != line[i - 1]]
            segments.extend(zip(points, points[1:]))
            line = []
            continue
        lon, lat = (float(v) for v in row.split()[:2])
        lon = lon - 360.0 if lon > 180.0 else lon
        line.append((round(lon, 3), round(lat, 3)))
    # The data is cut into bins; joining the pieces gives one line per river stretch.
    joined = chain_segments(list(dict.fromkeys(frozenset(s) for s in segments if s[0] != s[1])))
    return {"rivers": [{"line": [[lat, lon] for lon, lat in line]} for line in joined if len(line) >= 2]}


def write(folder, name, document):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, separators=(",", ":"), ensure_ascii=False)
        out.write("\n")
    print(f"{path}: {os.path.getsize(path)} bytes")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "resources", "world")
    with tempfile.TemporaryDirectory() as workdir:
        write(folder, "countries-50m.json", country_file(export_polygons("countries50", "iso_a2", workdir)))
        write(folder, "countries-110m.json", country_file(export_polygons("countries110", "iso_a2", workdir)))
        write(folder, "admin1-50m.json", admin1_file(export_polygons("states50", "adm1_code", workdir)))
    write(folder, "rivers-50m.json", rivers_file())


if __name__ == "__main__":
    main()

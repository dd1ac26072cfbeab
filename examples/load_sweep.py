#!/usr/bin/env python3
"""Sweeps one discharger's load and plots the lowest dissolved oxygen of the
estuary against it.

    load_sweep.py [-o PLOT.png] [--standard MG/L]

The deck is examples/nitrogen.dat: its discharger at section 3 punches an
ultimate carbonaceous BOD load of 12000 lb/day on the first load card of the
BOD runs. The sweep runs the deck with that card's load from 0 to 30000
lb/day (its other cards as punched), all the runs at once on a thread pool,
and draws the lowest dissolved oxygen of the dissolved-oxygen table
(carbonaceous demand only) and of the combined table (with the nitrogenous
demand) against the load, with the standard and the deck's own load marked.
Needs the estmod package on PYTHONPATH, and matplotlib.
"""
import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import estmod  # noqa: E402

DECK = pathlib.Path(__file__).resolve().parent / "nitrogen.dat"
CARD = 0               # the first load card of the BOD runs: the discharger at section 3
DECK_LOAD = 12000.0    # lb/day, as the card punches it
LOADS = [float(x) for x in range(0, 30001, 1000)]


def lowest_by_table(result):
    """The lowest dissolved oxygen (mg/L) of each kind of table in the result."""
    ox = result.oxygen
    return {kind: float(ox[ox["table"] == kind]["dissolved_oxygen"].min()) for kind in estmod.TableKind}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-o", "--output", default="load_sweep.png", help="the PNG file to write")
    parser.add_argument("--standard", type=float, default=5.0, help="the dissolved-oxygen standard, mg/L")
    args = parser.parse_args()

    deck = DECK.read_text()
    own = estmod.run(deck, DECK.name, listing=False, quiet=True)
    if own.status != estmod.Status.Normal:
        raise SystemExit(f"{DECK.name} did not end normally: {own.diagnostics}")
    # The load given for the card is the card's own: the run must be the deck's.
    if estmod.run(deck, DECK.name, loads=[None] * CARD + [DECK_LOAD], listing=False, quiet=True) != own:
        raise SystemExit(f"load card {CARD} of {DECK.name} does not punch {DECK_LOAD:g} lb/day")

    sweep = estmod.run_many(deck, [[None] * CARD + [load] for load in LOADS], DECK.name)
    lowest = [lowest_by_table(r) for r in sweep]
    print("load (lb/day)  lowest DO, DO table (mg/L)  lowest DO, combined table (mg/L)")
    for load, low in zip(LOADS, lowest):
        print(f"{load:13.0f}  {low[estmod.TableKind.DissolvedOxygen]:26.3f}  "
              f"{low[estmod.TableKind.Combined]:32.3f}")

    fig, ax = plt.subplots(figsize=(8, 5), dpi=120)
    ax.plot(LOADS, [low[estmod.TableKind.DissolvedOxygen] for low in lowest], marker="o", markersize=3,
            label="carbonaceous demand only (dissolved-oxygen table)")
    ax.plot(LOADS, [low[estmod.TableKind.Combined] for low in lowest], marker="s", markersize=3,
            label="carbonaceous + nitrogenous demand (combined table)")
    ax.axhline(args.standard, color="tab:red", linestyle="--", linewidth=1,
               label=f"dissolved-oxygen standard, {args.standard:g} mg/L")
    ax.axvline(DECK_LOAD, color="grey", linestyle=":", linewidth=1)
    ax.annotate(f"load in the deck\n{DECK_LOAD:,.0f} lb/day", xy=(DECK_LOAD, ax.get_ylim()[1]),
                xytext=(5, -5), textcoords="offset points", va="top", fontsize=9, color="dimgrey")
    ax.set_xlabel("Ultimate carbonaceous BOD load of the discharger at section 3 (lb/day)")
    ax.set_ylabel("Lowest dissolved oxygen in the estuary (mg/L)")
    ax.set_title(f"Lowest dissolved oxygen against one discharger's load\n"
                 f"{' '.join(own.network.title.split())} ({DECK.name})", fontsize=11)
    ax.xaxis.set_major_formatter(matplotlib.ticker.StrMethodFormatter("{x:,.0f}"))
    ax.set_xlim(LOADS[0], LOADS[-1])
    ax.grid(True, alpha=0.3)
    ax.legend(loc="lower left", fontsize=9)
    fig.tight_layout()
    fig.savefig(args.output)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()

"""Loads given to estmod.run are the loads of the deck's load cards edited:
the run equals the program's on the deck with the card repunched, and the
cards' own loads give the deck's own result, bit for bit."""
import pytest

from conftest import needs_package

needs_package()
import estmod  # noqa: E402
from conftest import SOURCE
from test_run import csv_rows, frame_rows, same_values

NITROGEN = (SOURCE / "examples" / "nitrogen.dat").read_text()
# The deck's load cards of the BOD runs, in deck order: (the card as punched, its load).
CARDS = [("    12000.  3", 12000.0), ("     4000.  6", 4000.0), ("     9000.  3", 9000.0), ("     2500.  6", 2500.0)]


def repunched(deck, k, load):
    """The deck with its k-th load card holding load (columns 1-10)."""
    card = "\n" + CARDS[k][0] + "\n"
    assert deck.count(card) == 1
    at = deck.index(card) + 1
    return deck[:at] + f"{load:10.2f}" + deck[at + 10:]


@pytest.mark.parametrize("k,load", [(0, 15000.0), (1, 0.0), (2, 20000.5), (3, 1250.25)])
def test_a_changed_load_is_the_deck_with_the_card_repunched(k, load, program, tmp_path):
    edited = tmp_path / "edited.dat"
    edited.write_text(repunched(NITROGEN, k, load))
    status, listing, rows = program(edited)
    loads = [None] * k + [load]
    r = estmod.run(NITROGEN, "nitrogen.dat", loads=loads)
    assert r.status == status == 0
    same_values(frame_rows(r.results), csv_rows(rows))
    own = estmod.run(NITROGEN, "nitrogen.dat")
    assert not r.results["value"].equals(own.results["value"])


def test_the_cards_own_loads_give_the_deck_bit_for_bit():
    own = estmod.run(NITROGEN, "nitrogen.dat")
    assert estmod.run(NITROGEN, "nitrogen.dat", loads=[load for _, load in CARDS]) == own
    assert estmod.run(NITROGEN, "nitrogen.dat", loads=[None] * len(CARDS)) == own
    assert estmod.run(NITROGEN, "nitrogen.dat", loads=[]) == own
    assert estmod.run(NITROGEN, "nitrogen.dat", loads=(12000, None)) == own


def test_loads_past_the_last_card_are_not_used():
    own = estmod.run(NITROGEN, "nitrogen.dat")
    assert estmod.run(NITROGEN, "nitrogen.dat", loads=[None] * len(CARDS) + [1000.0]) == own

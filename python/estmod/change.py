"""A change of the deck's input as a Python value, written out in the --set
notation that the library reads (FIELD[(SECTIONS[,SLOT])][@RUN|@card N]=[*]VALUE),
so that a Change and its notation are one change, checked by one reader."""
import numbers
from dataclasses import dataclass
from typing import Optional, Tuple, Union

_EVERY = "*"


def _whole(value, what):
    """A count written as the notation takes it: a whole number, or * for every one."""
    if value == _EVERY and isinstance(value, str):
        return _EVERY
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be a whole number or '*', not {type(value).__name__}")
    return str(int(value))


def _number(value, what):
    """A value or factor as the notation takes it: a whole number as itself, a
    real in the shortest digits that read back to it."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return repr(float(value))


@dataclass(frozen=True)
class Change:
    """One change of the deck's input, as estmod.run(changes=...) takes it.

    field is the field's name as the deck map (and Result.inputs' field
    column) gives it: "KA", "T", "Q", "WLOAD", "BC", "SCALE(3)"; any case.
    sections is None or "*" for every section (every entry for BC and ICOL),
    a section N, or a pair (N, M) for sections N to M. slot is the interface
    slot (1 to 6) of a field of the interfaces, None for every slot. run is
    the run (1 for the first run card) of a field of the runs, None or "*"
    for every run; card is the card's number in the deck, in place of a run
    (card and run do not go together). Exactly one of value (the new value)
    and factor (a factor on the deck's value) is given.

    str(change) is its --set notation: Change("KA", factor=0.8) is
    "KA=*0.8", Change("WLOAD", card=54, value=7179) "WLOAD@card 54=7179".
    A change the notation cannot hold raises TypeError or ValueError here;
    the library checks the rest when the deck runs."""

    field: str
    sections: Union[None, int, str, Tuple[int, int]] = None
    slot: Optional[int] = None
    run: Union[None, int, str] = None
    card: Optional[int] = None
    value: Optional[float] = None
    factor: Optional[float] = None

    def __post_init__(self):
        # Every check is made by writing the notation once.
        self.notation()

    def notation(self):
        """The change in the --set notation, as the program's --set takes it."""
        if not isinstance(self.field, str) or not self.field.strip():
            raise TypeError(f"field must be a field's name (str), not {self.field!r}")
        if any(c in self.field for c in "=@"):
            raise ValueError(f"field {self.field!r} is a field's name, not a change: pass the change as a str")
        if (self.value is None) == (self.factor is None):
            raise ValueError(f"the change of {self.field} needs one of value and factor, not "
                             f"{'both' if self.value is not None else 'neither'}")
        if self.run is not None and self.card is not None:
            raise ValueError(f"the change of {self.field} names a run or a card, not both")
        text = self.field.strip()
        where = self._sections()
        if self.slot is not None:
            where = f"{where or _EVERY},{_whole(self.slot, 'slot')}"
        if where is not None:
            text += f"({where})"
        if self.card is not None:
            text += f"@card {_whole(self.card, 'card')}"
        elif self.run is not None:
            text += f"@{_whole(self.run, 'run')}"
        if self.factor is not None:
            return f"{text}=*{_number(self.factor, 'factor')}"
        return f"{text}={_number(self.value, 'value')}"

    def _sections(self):
        s = self.sections
        if s is None:
            return None
        if isinstance(s, tuple):
            if len(s) != 2:
                raise ValueError(f"sections {s!r} must be a pair (first, last)")
            return f"{_whole(s[0], 'sections')}-{_whole(s[1], 'sections')}"
        return _whole(s, "sections")

    def __str__(self):
        return self.notation()


def notations(changes):
    """The changes run() takes, each in the --set notation: a str or a Change,
    or a list (any iterable but a str) of them; None for no change."""
    if changes is None:
        return []
    if isinstance(changes, (str, Change)):
        changes = [changes]
    elif isinstance(changes, bytes) or not hasattr(changes, "__iter__"):
        raise TypeError("changes must be a Change, a str in the --set notation, or a list of them, not "
                        f"{type(changes).__name__}")
    out = []
    for k, c in enumerate(changes):
        if isinstance(c, Change):
            out.append(c.notation())
        elif isinstance(c, str):
            out.append(c)
        else:
            raise TypeError(f"changes[{k}] must be a Change or a str in the --set notation, not {type(c).__name__}")
    return out

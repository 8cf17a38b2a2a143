"""The 72 role names of the dictionary, grouped as the role tree (tree 6) shows them."""

ROLE_COUNT = 72

# Semantic roles of linguistics, each group one branch of the role tree.
ROLE_GROUPS = [
    ("ParticipantRole", [
        "agent", "coagent", "causer", "experiencer", "stimulus", "patient", "theme",
        "content", "product", "result", "beneficiary", "recipient", "possessor", "possession",
        "partner", "target", "source", "existent", "relevant", "topic",
    ]),
    ("SpatialRole", [
        "location", "LocationIni", "LocationFin", "LocationThru", "direction", "distance",
        "path", "origin", "destination", "position",
    ]),
    ("TemporalRole", [
        "time", "TimeIni", "TimeFin", "duration", "frequency", "sequence", "moment", "age",
    ]),
    ("MannerRole", [
        "manner", "means", "method", "instrument", "material", "medium", "accompaniment",
        "degree", "extent", "quantity", "measure", "rate", "price", "standard", "comparison",
        "contrast",
    ]),
    ("CircumstanceRole", [
        "purpose", "cause", "reason", "condition", "concession", "consequence", "scope",
        "range", "domain", "concerning",
    ]),
    ("ModifierRole", [
        "modifier", "host", "whole", "member", "belong", "kind", "state", "value",
    ]),
]

ROLE_TREE_ROOT = "role"


def role_names():
    names = [name for _, group in ROLE_GROUPS for name in group]
    assert len(names) == ROLE_COUNT and len(set(names)) == ROLE_COUNT
    return sorted(names, key=lambda n: n.encode("ascii"))


def role_tree():
    """(depth, name) lines of tree 6."""
    lines = [(0, ROLE_TREE_ROOT)]
    for group, members in ROLE_GROUPS:
        lines.append((1, group))
        lines.extend((2, name) for name in members)
    return lines

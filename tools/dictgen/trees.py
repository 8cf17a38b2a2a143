"""The 11 ontology trees: the sememes in WordNet's hierarchy, the values, roles and pairs."""

import collections

import roles
import sememes
import wordnet

TREE_COUNT = 11
MAX_DEPTH = 15

ENTITY_TREE, EVENT_TREE, ATTRIBUTE_TREE, VALUE_TREE = 0, 1, 2, 3
ABSTRACTION_TREE, MEASURE_TREE, ROLE_TREE, ANTONYM_TREE = 4, 5, 6, 7
COUNTERPART_TREE, DOMAIN_TREE, GROUP_TREE = 8, 9, 10

# Roots of the trees that list pairs and domains; they name no sememe.
ANTONYM_ROOT = "antonym|反义词"
COUNTERPART_ROOT = "counterpart|对应"
DOMAIN_ROOT = "domain|领域"

# The noun trees, by the synset at their root: a sememe goes to the first tree whose root is
# above it, attributes excepted where they are states, times or spaces.
_NOUN_TREES = ((sememes.GROUP, GROUP_TREE), (sememes.MEASURE, MEASURE_TREE),
               (sememes.ATTRIBUTE, ATTRIBUTE_TREE), (sememes.ABSTRACTION, ABSTRACTION_TREE))
_NOT_ATTRIBUTES = (sememes.STATE, sememes.TIME_ATTRIBUTE, sememes.SPACE)


def noun_tree(wn, key):
    chain = wn.chain(key)
    for root, tree in _NOUN_TREES:
        if root in chain:
            if tree == ATTRIBUTE_TREE and any(k in chain for k in _NOT_ATTRIBUTES):
                continue
            return tree
    return ENTITY_TREE


def sort_name(name):
    return (name.lower(), name)


def layout(root, children):
    """(depth, name) lines of a tree, depth first; deeper nodes than the format allows are
    hung at the deepest level."""
    lines = []

    def walk(node, depth):
        lines.append((min(depth, MAX_DEPTH), node))
        for child in sorted(children.get(node, ()), key=sort_name):
            walk(child, depth + 1 if depth < MAX_DEPTH else depth)

    walk(root, 0)
    return fix_depths(lines)


def fix_depths(lines):
    """Keeps each line at most one level below the one before (after the depth cap)."""
    out, previous = [], -1
    for depth, name in lines:
        depth = min(depth, previous + 1)
        out.append((depth, name))
        previous = depth
    return out


def build(wn, s):
    """The trees as lists of (depth, node text)."""
    children = collections.defaultdict(list)
    roots = {
        ENTITY_TREE: s.name(sememes.ENTITY), EVENT_TREE: sememes.EVENT,
        ATTRIBUTE_TREE: s.name(sememes.ATTRIBUTE), ABSTRACTION_TREE: s.name(sememes.ABSTRACTION),
        MEASURE_TREE: s.name(sememes.MEASURE), GROUP_TREE: s.name(sememes.GROUP),
    }
    root_names = set(roots.values())
    for key, name in s.by_key.items():
        if name in root_names or key[0] not in "nv":
            continue
        tree = EVENT_TREE if key[0] == "v" else noun_tree(wn, key)
        parent = None
        for up in wn.chain(key)[1:]:
            if up in s and (key[0] == "v" or noun_tree(wn, up) == tree):
                parent = s.name(up)
                break
        if parent is None and key[0] == "v":
            category = s.verb_categories.get(wn.synsets[wn.chain(key)[-1]].lexfile)
            parent = s.name(category) if category and category != key else None
        children[parent or roots[tree]].append(name)

    trees = {t: layout(root, children) for t, root in roots.items()}
    trees[VALUE_TREE] = value_tree(wn, s)
    trees[ROLE_TREE] = roles.role_tree()
    trees[ANTONYM_TREE] = pair_tree(ANTONYM_ROOT, s.value_pairs)
    trees[COUNTERPART_TREE] = pair_tree(COUNTERPART_ROOT, s.head_pairs)
    trees[DOMAIN_TREE] = [(0, DOMAIN_ROOT)] + sorted(
        ((1, s.name(d)) for d in s.domains), key=lambda line: sort_name(line[1]))
    return [trees[t] for t in range(TREE_COUNT)]


def value_tree(wn, s):
    """aValue at the root, the polarities, then each attribute with its values."""
    by_attribute = collections.defaultdict(list)
    for key, name in s.by_key.items():
        if key[0] != "a":
            continue
        attributes = [s.name(a) for a in wn.synsets[key].targets(wordnet.ATTRIBUTE) if a in s]
        by_attribute[attributes[0] if attributes else None].append(name)
    lines = [(0, sememes.AVALUE), (1, sememes.DESIRED), (1, sememes.UNDESIRED)]
    for attribute in sorted((a for a in by_attribute if a), key=sort_name):
        lines.append((1, attribute))
        lines.extend((2, v) for v in sorted(by_attribute[attribute], key=sort_name))
    lines.extend((1, v) for v in sorted(by_attribute.get(None, []), key=sort_name))
    return lines


def pair_tree(root, pairs):
    """Each pair once, the first name above its counterpart."""
    lines = [(0, root)]
    counterparts = collections.defaultdict(list)
    for a, b in pairs:
        counterparts[a].append(b)
    done = set()
    for a in sorted(counterparts, key=sort_name):
        if a in done:
            continue
        lines.append((1, a))
        for b in sorted(counterparts[a], key=sort_name):
            lines.append((2, b))
            done.add(b)
        done.add(a)
    return lines

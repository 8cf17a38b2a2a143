"""A tiny WordNet and CC-CEDICT written by hand, in the packages' own formats."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import wordnet  # noqa: E402

# Synsets at the offsets the generator gives a meaning (person, part, tool, room and so on),
# plus a few ordinary ones. Pointer fields: symbol, offset, part of speech, source/target word.
NOUNS = """\
  1 This software and database is being provided to you, the LICENSEE, by Princeton
00001740 03 n 01 entity 0 000 | that which is perceived or known
00007846 03 n 02 person 0 individual 0 001 @ 00001740 n 0000 | a human being
10000001 18 n 01 teacher 0 002 @ 00007846 n 0000 + 20000001 v 0101 | a person whose occupation is teaching; "the ~ came"
10000002 18 n 01 writer 0 002 @ 00007846 n 0000 + 20000002 v 0101 | a person who writes
10000003 18 n 01 persona 0 002 @ 00007846 n 0000 + 20000003 v 0101 | a character in a play
10000004 18 n 01 husband 0 002 @ 00007846 n 0000 ! 10000005 n 0101 | a married man
10000005 18 n 01 wife 0 002 @ 00007846 n 0000 ! 10000004 n 0101 | a married woman
03000001 06 n 02 car 0 automobile 0 001 @ 00001740 n 0000 | a motor vehicle; "he needs a car to get to work"
03000002 06 n 01 car_door 0 002 @ 00001740 n 0000 #p 03000001 n 0000 | the door of a car
13831419 03 n 01 part 0 001 @ 00001740 n 0000 | something determined in relation to something that includes it
14604877 27 n 01 material 0 001 @ 00001740 n 0000 | the tangible substance
14000001 27 n 01 wood 0 002 @ 14604877 n 0000 #s 13000001 n 0000 | the hard fibrous substance of trees
13000001 20 n 01 tree 0 001 @ 00001740 n 0000 | a tall perennial woody plant
04459089 06 n 01 tool 0 001 @ 00001740 n 0000 | an implement used in the practice of a vocation
04000001 06 n 01 saw 0 002 @ 04459089 n 0000 + 20000004 v 0101 | hand tool for cutting
04112987 06 n 01 room 0 001 @ 00001740 n 0000 | an area within a building
04000002 06 n 01 bedroom 0 001 @ 04112987 n 0000 | a room used primarily for sleeping
15137796 28 n 01 time_period 0 001 @ 00001740 n 0000 | an amount of time
15000001 28 n 01 mealtime 0 001 @ 15137796 n 0000 | the hour at which a meal is habitually eaten
00024444 03 n 01 attribute 0 001 @ 00001740 n 0000 | an abstraction belonging to an entity
04623416 07 n 01 trait 0 001 @ 00024444 n 0000 | a distinguishing feature of your personal nature
04000003 07 n 01 courage 0 001 @ 04623416 n 0000 | a quality of spirit
05000001 07 n 01 temperature 0 002 @ 00024444 n 0000 = 01250274 a 0000 | the degree of hotness of a body
"""
VERBS = """\
20000001 32 v 01 teach 0 001 @ 20000009 v 0000 01 + 02 00 | impart skills
20000002 36 v 01 write 0 000 01 + 02 00 | produce a literary work
20000003 36 v 01 personify 0 000 01 + 02 00 | invest with human qualities
20000004 35 v 01 saw 0 000 01 + 02 00 | cut with a saw
20000005 29 v 01 sleep 0 000 01 + 02 00 | be asleep
20000006 34 v 01 eat 0 000 01 + 02 00 | take in solid food
20000007 40 v 01 buy 0 001 ! 20000008 v 0101 01 + 02 00 | obtain by purchase
20000008 40 v 01 sell 0 001 ! 20000007 v 0101 01 + 02 00 | exchange for money
20000009 32 v 01 inform 0 000 01 + 02 00 | impart knowledge
"""
ADJECTIVES = """\
01250274 00 a 01 hot 0 002 = 05000001 n 0000 ! 01251128 a 0101 | used of physical heat; having a high temperature
01251128 00 a 01 cold 0 002 = 05000001 n 0000 ! 01250274 a 0101 | having a low temperature
01252000 00 s 01 scorching 0 001 & 01250274 a 0000 | hot enough to burn
01123148 00 a 01 good 0 001 ! 01125429 a 0101 | having desirable or positive qualities
01125429 00 a 01 bad 0 001 ! 01123148 a 0101 | having undesirable or negative qualities
"""
SENSES = """\
teacher%1:18:00:: 10000001 1 12
car%1:06:00:: 03000001 1 40
hot%3:00:01:: 01250274 1 30
scorching%5:00:00:hot:01 01252000 1 1
"""


def index_lines(data, pos):
    """index.POS lines for every lemma of the data lines, senses in file order."""
    senses = {}
    for line in data.splitlines():
        synset = wordnet.parse_data_line(line, pos)
        if synset is None:
            continue
        for word in synset.words:
            senses.setdefault(word.lower(), []).append(synset.key[1])
    return "\n".join("%s %s %d 0 %d 0 %s" % (lemma, pos, len(offsets), len(offsets),
                                             " ".join("%08d" % o for o in offsets))
                     for lemma, offsets in sorted(senses.items()))


def make_wordnet(nouns=NOUNS, verbs=VERBS, adjectives=ADJECTIVES, adverbs="", senses=SENSES):
    files = {"data.noun": nouns, "data.verb": verbs, "data.adj": adjectives, "data.adv": adverbs,
             "index.sense": senses}
    for pos, name, data in (("n", "noun", nouns), ("v", "verb", verbs), ("a", "adj", adjectives),
                            ("r", "adv", adverbs)):
        files["index." + name] = index_lines(data, pos)
    return wordnet.WordNet().load(lambda name: files[name])


# CC-CEDICT as data/all.js of the cc-cedict package holds it.
ALL_JS = """export default {"all":[
["老師","老师","lao3 shi1",["teacher","(old) teacher of the imperial exam"],[],[0,1]],
["汽車","汽车","qi4 che1",["car","automobile"],[],[2]],
["車門","车门","che1 men2","car door",[],[]],
["木頭","木头","mu4 tou5","wood",[],[]],
["教","教","jiao1","to teach",[],[]],
["熱","热","re4","hot",[],[]],
["冷","冷","leng3","cold",[],[]],
["李","李","Li3","surname Li",[],[]],
["買","买","mai3","to buy",[],[]],
["賣","卖","mai4","to sell",[],[]]
],"variantLookup":[],"classifierLookup":[["個","个","ge4"],["位","位","wei4"],["輛","辆","liang4"]]}
"""

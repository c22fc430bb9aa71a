#!/usr/bin/python3
"""Write the placeholder data files of the text processing from a word list.

No trained tokenizer or translation model exists here. This tool makes files
of the right formats from English text that the build reads from a Debian
package (a word list such as /usr/share/dict/american-english), so that the
code which reads them runs on real data. It downloads nothing; it needs only
Debian's python3-onnx and python3-numpy (for the two networks, written with
make_test_models.py beside it) and the sentencepiece package's spm_train.

    make_text_data.py merges --words FILE --out FILE.gz
        The byte-level BPE merges file: a header line, then exactly 48,894
        merges. The first ones are those a small BPE trainer learns from the
        words (each word lower-cased and split as the prompt tokenizer splits
        text, every merge a pair that occurs at least twice, the most frequent
        first, ties in character order); the rest are merges that never apply
        (their left part ends a word, so nothing ever follows it). Written
        gzip-compressed with a fixed timestamp, so the same words give the
        same bytes.

    make_text_data.py translator --words FILE --out-dir DIR [--max-length N]
        The seven files of a translator folder: a character-level SentencePiece
        model trained by spm_train on the words plus German letters, digits
        and ASCII punctuation, as "source.spm" and "target.spm";
        "vocab.json" with the model's pieces and ids; "special_tokens_map.json"
        naming "<pad>" (the decoder start), "</s>" (the end) and "<unk>";
        "config.json"; and a pair of networks that copy: the encoder's
        last_hidden_state carries the source ids, and the decoder's logits at
        position i peak at source id i, so a text comes back as it went in.
"""

import argparse
import gzip
import heapq
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_test_models  # noqa: E402

MERGE_COUNT = 48894

# The prompt tokenizer's word pattern, over bytes: \s and \w are ASCII here.
WORD_PATTERN = re.compile(rb"'s|'t|'re|'ve|'m|'ll|'d|[a-zA-Z]+|\d|[^\s\w\d]+")

# German letters, digits and ASCII punctuation, so that German prompts with
# numbers keep every character through the copying translator.
EXTRA_CHARACTERS = "äöüßÄÖÜ" + "".join(chr(c) for c in range(33, 127))


def byte_encoder():
    """The tokenizer's byte encoder: byte value -> one character."""
    printable = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    table = {byte: chr(byte) for byte in printable}
    other = 0
    for byte in range(256):
        if byte not in table:
            table[byte] = chr(256 + other)
            other += 1
    order = printable + [b for b in range(256) if b not in printable]
    return table, order


def read_words(path):
    """Word frequencies of the list, split and lower-cased as prompts are."""
    counts = {}
    with open(path, "rb") as stream:
        for line in stream:
            lowered = line.strip(b" ").lower()
            for word in WORD_PATTERN.findall(lowered):
                counts[word] = counts.get(word, 0) + 1
    return counts


def merge_word(symbols, left, right):
    """One left-to-right pass merging (left, right), as the tokenizer does."""
    merged, i = [], 0
    while i < len(symbols):
        if i + 1 < len(symbols) and symbols[i] == left and symbols[i + 1] == right:
            merged.append(left + right)
            i += 2
        else:
            merged.append(symbols[i])
            i += 1
    return merged


def learn_merges(counts, limit):
    encoder, _ = byte_encoder()
    words, frequencies = [], []
    for word in sorted(counts):
        symbols = [encoder[b] for b in word]
        symbols[-1] += "</w>"
        words.append(symbols)
        frequencies.append(counts[word])
    pair_counts, pair_words = {}, {}

    def add(index, sign):
        symbols = words[index]
        for pair in zip(symbols, symbols[1:]):
            pair_counts[pair] = pair_counts.get(pair, 0) + sign * frequencies[index]
            if sign > 0:
                pair_words.setdefault(pair, set()).add(index)
            changed.add(pair)

    changed = set()
    for index in range(len(words)):
        add(index, +1)
    heap = [(-count, pair) for pair, count in pair_counts.items()]
    heapq.heapify(heap)
    merges = []
    while heap and len(merges) < limit:
        negative, pair = heapq.heappop(heap)
        if pair_counts.get(pair, 0) != -negative:
            continue
        if -negative < 2:
            break
        merges.append(pair)
        changed = set()
        for index in sorted(pair_words.pop(pair, ())):
            if pair not in zip(words[index], words[index][1:]):
                continue
            add(index, -1)
            words[index] = merge_word(words[index], *pair)
            add(index, +1)
        pair_counts.pop(pair, None)
        for other in changed:
            count = pair_counts.get(other, 0)
            if other != pair and count > 0:
                heapq.heappush(heap, (-count, other))
    return merges


def never_applying(count, taken):
    """Merges whose left part ends a word: no symbol ever follows it."""
    encoder, order = byte_encoder()
    fillers = []
    for first in order:
        for second in order:
            if len(fillers) == count:
                return fillers
            pair = (encoder[first] + "</w>", encoder[second])
            if pair not in taken:
                fillers.append(pair)
    raise ValueError("not enough never-applying merges")


def write_merges(words_path, out_path):
    merges = learn_merges(read_words(words_path), MERGE_COUNT)
    merges += never_applying(MERGE_COUNT - len(merges), set(merges))
    text = "#version: 0.2\n" + "".join("%s %s\n" % pair for pair in merges)
    buffer = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=buffer, mtime=0, compresslevel=9) as stream:
        stream.write(text.encode("utf-8"))
    _replace(out_path, buffer.getvalue())


def _replace(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    temporary = "%s.tmp-%d" % (path, os.getpid())
    with open(temporary, "wb") as stream:
        stream.write(data)
    os.replace(temporary, path)


def _json(value):
    return (json.dumps(value, ensure_ascii=False, indent=2) + "\n").encode("utf-8")


def copy_networks(max_length, vocabulary):
    """The encoder and decoder models of a translator that copies its input."""
    m, v = max_length, vocabulary
    encoder = {
        "body": "copy_encoder",
        "inputs": [{"name": "input_ids", "type": "int32", "shape": [1, m]},
                   {"name": "attention_mask", "type": "int32", "shape": [1, m]}],
        "outputs": [{"name": "last_hidden_state", "shape": [1, m, 1]}],
    }
    decoder = {
        "body": "copy_decoder",
        "inputs": [{"name": "input_ids", "type": "int32", "shape": [1, m]},
                   {"name": "encoder_attention_mask", "type": "int32", "shape": [1, m]},
                   {"name": "encoder_hidden_states", "shape": [1, m, 1]}],
        "outputs": [{"name": "logits", "shape": [1, m, v]}],
    }
    return encoder, decoder


def write_translator(words_path, out_dir, max_length, spm_train):
    with tempfile.TemporaryDirectory() as work:
        corpus = os.path.join(work, "corpus.txt")
        with open(words_path, "rb") as source, open(corpus, "wb") as target:
            shutil.copyfileobj(source, target)
            target.write(("\n".join(EXTRA_CHARACTERS) + "\n").encode("utf-8"))
        # Relative names only, so that no build folder is written into the model.
        subprocess.run([spm_train, "--input=corpus.txt", "--model_prefix=model", "--model_type=char",
                        "--vocab_size=1000", "--hard_vocab_limit=false", "--character_coverage=1.0",
                        "--pad_id=0", "--eos_id=1", "--unk_id=2", "--bos_id=-1",
                        "--normalization_rule_name=identity", "--num_threads=1", "--minloglevel=2"],
                       cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(work, "model.model"), "rb") as stream:
            model = stream.read()
        with open(os.path.join(work, "model.vocab"), encoding="utf-8") as stream:
            pieces = [line.rstrip("\n").split("\t")[0] for line in stream]
    vocabulary = {piece: index for index, piece in enumerate(pieces)}
    special = {"pad_token": "<pad>", "eos_token": "</s>", "unk_token": "<unk>"}
    config = {"bos_token_id": vocabulary["<pad>"], "decoder_start_token_id": vocabulary["<pad>"],
              "pad_token_id": vocabulary["<pad>"], "eos_token_id": vocabulary["</s>"],
              "max_length": max_length, "vocab_size": len(pieces)}
    _replace(os.path.join(out_dir, "source.spm"), model)
    _replace(os.path.join(out_dir, "target.spm"), model)
    _replace(os.path.join(out_dir, "vocab.json"), _json(vocabulary))
    _replace(os.path.join(out_dir, "special_tokens_map.json"), _json(special))
    _replace(os.path.join(out_dir, "config.json"), _json(config))
    encoder, decoder = copy_networks(max_length, len(pieces))
    make_test_models.write_model(encoder, os.path.join(out_dir, "translation_encoder_coreml.mlmodel"))
    make_test_models.write_model(decoder, os.path.join(out_dir, "translation_decoder_coreml.mlmodel"))


def main(argv):
    parser = argparse.ArgumentParser(description="Write placeholder text data (see the module documentation).")
    commands = parser.add_subparsers(dest="command", required=True)
    merges = commands.add_parser("merges")
    merges.add_argument("--words", required=True)
    merges.add_argument("--out", required=True)
    translator = commands.add_parser("translator")
    translator.add_argument("--words", required=True)
    translator.add_argument("--out-dir", required=True)
    translator.add_argument("--max-length", type=int, default=256)
    translator.add_argument("--spm-train", default="spm_train")
    args = parser.parse_args(argv)
    try:
        if args.command == "merges":
            write_merges(args.words, args.out)
        else:
            write_translator(args.words, args.out_dir, args.max_length, args.spm_train)
    except (OSError, ValueError, subprocess.CalledProcessError, make_test_models.SpecError) as error:
        print("make_text_data: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

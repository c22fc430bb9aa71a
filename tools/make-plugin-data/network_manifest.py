#!/usr/bin/python3
"""Write the manifest of a plug-in data folder's networks: which roles run
trained networks and which run placeholders.

    network_manifest.py --data DATA --placeholders FOLDER --out FILE

A role's network is trained when its file below DATA differs from the file
of the same path below FOLDER (the placeholders the build serves) and the
converter of tools/real-networks fills that role with trained weights; a
conversion that fell back to the placeholders, or a build without them,
makes every role a placeholder. The manifest is two lines that the server
and scripts/serve.sh read:

    trained: <roles, or none>
    placeholder: <roles, or none>
"""

import argparse
import filecmp
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "real-networks"))

from convert_networks import NETWORKS  # noqa: E402

HEADS = "SceneContentTagger/classification/"
FACE_CLASSIFIER = "PortraitTagger/face_classifier_coreml.mlmodel"

# Every role, in the order the manifest names them, with the network files
# that run it below the data folder (none: no network file here at all).
ROLES = [
    ("face detection", ["FaceRegionSegmenter/face_detector/face_detector_coreml.mlmodel"]),
    ("face verification", ["FaceRegionSegmenter/face_verifier/face_verifier_coreml.mlmodel"]),
    ("face identity", ["FaceIdentityExtractor/face_identifier_zk_coreml.mlmodel"]),
    ("age", [FACE_CLASSIFIER]),
    ("gender", [FACE_CLASSIFIER]),
    ("smile", [FACE_CLASSIFIER]),
    ("eyes", [FACE_CLASSIFIER]),
    ("beard", [FACE_CLASSIFIER]),
    ("glasses", [FACE_CLASSIFIER]),
    ("object detection", ["SceneContentTagger/detection/detector_coreml.mlmodel"]),
    ("scene embedding", ["SceneEmbeddingExtractor/scene_embedding_extractor_coreml.mlmodel"]),
    ("prompt encoder", ["PromptEncoder/prompt_encoder_coreml.mlmodel"]),
    ("appeal", ["AppealTagger/aesthetics_classifier_coreml.mlmodel"]),
    ("scene classifier heads", [HEADS + name + "_classifiers_coreml.mlmodel"
                                for name in ("global", "local", "detector", "bird", "people")]),
    ("people attributes", [HEADS + "specialized_people_classifiers_coreml.mlmodel"]),
    ("small-face focus", ["FocusCheckTagger/small_face_focus_classifier_coreml.mlmodel"]),
    ("German-to-English translation", []),
]


def trained_roles(data, placeholders):
    """The roles whose every file holds trained weights."""
    trainable = {}
    for relative, _, roles in NETWORKS:
        for role in roles:
            trainable.setdefault(role, set()).add(relative)
    trained = []
    for role, files in ROLES:
        if files and all(relative in trainable.get(role, ()) and
                         not filecmp.cmp(os.path.join(data, relative), os.path.join(placeholders, relative),
                                         shallow=False)
                         for relative in files):
            trained.append(role)
    return trained


def manifest(data, placeholders):
    trained = trained_roles(data, placeholders)
    placeholder = [role for role, _ in ROLES if role not in trained]
    return "trained: %s\nplaceholder: %s\n" % (", ".join(trained) or "none", ", ".join(placeholder) or "none")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="the plug-ins' data folder")
    parser.add_argument("--placeholders", required=True, help="the placeholders the build serves")
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    text = manifest(args.data, args.placeholders)
    temporary = "%s.tmp-%d" % (args.out, os.getpid())
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.replace(temporary, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

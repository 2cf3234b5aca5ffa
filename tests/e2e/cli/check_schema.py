#!/usr/bin/env python3
"""check_schema.py SCHEMA [--lines] < DOCUMENT: validates JSON read on standard
input against a JSON Schema (each line on its own with --lines).  Exit 0 valid,
1 invalid (every error printed with its path), 3 python3-jsonschema missing."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed", file=sys.stderr)
    sys.exit(3)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    text = sys.stdin.buffer.read().decode("utf-8")
    documents = text.splitlines() if "--lines" in sys.argv[2:] else [text]
    documents = [d for d in documents if d.strip()]
    if not documents:
        print("no document on standard input")
        return 1
    failed = 0
    for n, doc in enumerate(documents, 1):
        try:
            instance = json.loads(doc)
        except json.JSONDecodeError as e:
            print(f"document {n}: not JSON: {e}")
            failed = 1
            continue
        for error in sorted(validator.iter_errors(instance), key=lambda e: list(e.path)):
            path = "/".join(str(p) for p in error.absolute_path) or "(top)"
            print(f"document {n}: {path}: {error.message}")
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())

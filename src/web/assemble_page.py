#!/usr/bin/env python3
"""Makes the one self-contained page: the template with the page's script,
and the worker's script (the wasm module in base64, the module's JavaScript,
then the worker's own part), set into it. The page's
Content-Security-Policy allows exactly these scripts and no request at all.

usage: assemble_page.py <template> <page.js> <module.js> <module.wasm> <worker.js> <output>
"""
import base64
import hashlib
import sys


def inline(script: str, where: str) -> str:
    if "</script" in script.lower() or "<!--" in script:
        sys.exit(f"{where}: holds a text that would end or hide its script element")
    return script


def main() -> None:
    template, page_path, module_path, wasm_path, worker_path, output = sys.argv[1:]
    with open(template, encoding="utf-8") as f:
        html = f.read()
    with open(page_path, encoding="utf-8") as f:
        page = inline(f.read(), page_path)
    with open(module_path, encoding="utf-8") as f:
        module = f.read()
    with open(wasm_path, "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")
    with open(worker_path, encoding="utf-8") as f:
        worker = inline(f"const ORVAN_WASM_BASE64 = '{wasm}';\n{module}\n{f.read()}",
                        f"{module_path} + {worker_path}")

    digest = base64.b64encode(hashlib.sha256(page.encode("utf-8")).digest()).decode("ascii")
    # The worker is started from a blob: URL and inherits this policy; wasm
    # needs 'wasm-unsafe-eval' there. connect-src 'none' forbids every fetch.
    policy = "; ".join([
        "default-src 'none'",
        f"script-src 'sha256-{digest}' 'wasm-unsafe-eval'",
        "worker-src blob:",
        "style-src 'unsafe-inline'",
        "img-src 'none'",
        "connect-src 'none'",
        "form-action 'none'",
        "base-uri 'none'",
    ])
    for placeholder, value in (("@POLICY@", policy), ("@WORKER@", worker), ("@PAGE@", page)):
        if html.count(placeholder) != 1:
            sys.exit(f"{template}: {placeholder} must appear once")
    # The scripts go in last, so that nothing in them is taken for a placeholder.
    html = html.replace("@POLICY@", policy)
    before, after = html.split("@WORKER@")
    before_page, after_page = after.split("@PAGE@")
    with open(output, "w", encoding="utf-8") as f:
        f.write(before + worker + before_page + page + after_page)


if __name__ == "__main__":
    main()

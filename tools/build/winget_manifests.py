#!/usr/bin/python3
"""Writes the winget installer, locale and version manifests of a setup.

    winget_manifests.py DIR --identifier ID --version V --name NAME --publisher P
                        --url URL --installer-url URL --sha256 HEX [--description TEXT]

The manifests describe what the setup does: a per-user exe installer, silent
with /S, with a small progress window with /P, the install folder given by /D=,
found again through its installed-apps entry, whose key name is the product
name. The YAML library quotes every value, so any name survives.
"""
import argparse
import os

import yaml

SCHEMA = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.{}.1.6.0.schema.json\n"

# The setup's exit statuses and what winget tells the user about each.
RETURN_CODES = [
    (1, "custom"),             # a step of the install failed (folder, locked file, running application, registry)
    (2, "contactSupport"),     # the application inside the setup is damaged
    (3, "missingDependency"),  # the WebView2 runtime that draws the setup's window is missing
    (101, "contactSupport"),   # the setup's window could not be opened
]


def write(path, schema, document):
    with open(path, "w", encoding="utf-8") as out:
        out.write(SCHEMA.format(schema))
        yaml.safe_dump(document, out, allow_unicode=True, sort_keys=False, default_flow_style=False, width=1000)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    for option in ("identifier", "version", "name", "publisher", "url", "installer-url", "sha256"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--description")
    a = parser.parse_args()
    head = {"PackageIdentifier": a.identifier, "PackageVersion": a.version}
    os.makedirs(a.dir, exist_ok=True)
    base = os.path.join(a.dir, a.identifier)

    codes = []
    for code, response in RETURN_CODES:
        entry = {"InstallerReturnCode": code, "ReturnResponse": response}
        if response == "custom":
            entry["ReturnResponseUrl"] = a.url
        codes.append(entry)
    write(base + ".installer.yaml", "installer", {
        **head,
        "InstallerType": "exe",
        "Scope": "user",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "InstallerSwitches": {"Silent": "/S", "SilentWithProgress": "/P", "InstallLocation": "/D=<INSTALLPATH>"},
        "UpgradeBehavior": "install",
        "ProductCode": a.name,
        "AppsAndFeaturesEntries": [
            {"DisplayName": a.name, "Publisher": a.publisher, "DisplayVersion": a.version, "ProductCode": a.name},
        ],
        "ExpectedReturnCodes": codes,
        "Installers": [{"Architecture": "x64", "InstallerUrl": a.installer_url, "InstallerSha256": a.sha256.upper()}],
        "ManifestType": "installer",
        "ManifestVersion": "1.6.0",
    })
    # winget requires a license and a short description; the license is a placeholder
    # to replace before submitting, the description the product's English tagline when given.
    write(base + ".locale.en-US.yaml", "defaultLocale", {
        **head,
        "PackageLocale": "en-US",
        "Publisher": a.publisher,
        "PackageName": a.name,
        "PackageUrl": a.url,
        "License": "Proprietary",
        "ShortDescription": a.description or f"{a.name} {a.version}",
        "ManifestType": "defaultLocale",
        "ManifestVersion": "1.6.0",
    })
    write(base + ".yaml", "version", {
        **head,
        "DefaultLocale": "en-US",
        "ManifestType": "version",
        "ManifestVersion": "1.6.0",
    })


if __name__ == "__main__":
    main()

"""Makes the TLS tests' certificates with the openssl command line, in a folder given as the
first argument (made when missing; kept when already complete):

    ca.pem, ca.key            a test CA (openssl req -x509)
    leaf.pem, leaf.key        signed by it with "openssl ca": DNS *.example.test, IP 127.0.0.1
    expired.pem, expired.key  signed by it, valid only in the past
    foreign-ca.pem            another CA
    foreign.pem, foreign.key  signed by the other CA, same names as the leaf
    rsa1024.key, .pub         a 1024-bit RSA key (openssl genpkey) and its public key
    rsa-locked.key            the same key encrypted with the pass phrase "secret"
    ec.key                    an EC key

Prints the folder. Used as a module by the peers, as a program by the C++ tests."""

import os
import shutil
import subprocess
import sys

NAMES = "subjectAltName=DNS:*.example.test,IP:127.0.0.1"


def run(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(folder, name, cn):
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
        "-days", "30", "-subj", "/CN=" + cn, cwd=folder)
    db = os.path.join(folder, name + "-db")
    os.makedirs(os.path.join(db, "new"), exist_ok=True)
    open(os.path.join(db, "index.txt"), "w").close()
    with open(os.path.join(db, "serial"), "w") as f:
        f.write("1000\n")
    with open(os.path.join(folder, name + ".cnf"), "w") as f:
        f.write("[ca]\ndefault_ca=own\n[own]\n"
                f"dir={db}\ndatabase=$dir/index.txt\nnew_certs_dir=$dir/new\nserial=$dir/serial\n"
                f"certificate={os.path.join(folder, name + '.pem')}\nprivate_key={os.path.join(folder, name + '.key')}\n"
                "default_md=sha256\npolicy=any\nunique_subject=no\ncopy_extensions=copy\n"
                "[any]\ncommonName=supplied\n")


def make_leaf(folder, ca, name, dates):
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
        "-subj", "/CN=leaf.example.test", "-addext", NAMES, cwd=folder)
    run("ca", "-batch", "-config", ca + ".cnf", "-in", name + ".csr", "-out", name + ".pem", *dates, cwd=folder)


def make(folder):
    """Builds the set in a folder of its own and renames it into place, so that peers that
    start together never read a half-made set."""
    folder = os.path.abspath(folder)
    if os.path.isfile(os.path.join(folder, "complete")):
        return folder
    work = "%s.%d" % (folder, os.getpid())
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    make_ca(work, "ca", "QK Test CA")
    make_ca(work, "foreign-ca", "QK Other CA")
    make_leaf(work, "ca", "leaf", ["-days", "30"])
    make_leaf(work, "ca", "expired", ["-startdate", "20200101000000Z", "-enddate", "20200201000000Z"])
    make_leaf(work, "foreign-ca", "foreign", ["-days", "30"])
    run("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", "rsa1024.key", cwd=work)
    run("pkey", "-in", "rsa1024.key", "-pubout", "-out", "rsa1024.pub", cwd=work)
    run("pkey", "-in", "rsa1024.key", "-aes-128-cbc", "-passout", "pass:secret", "-out", "rsa-locked.key", cwd=work)
    run("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", "ec.key", cwd=work)
    open(os.path.join(work, "complete"), "w").close()
    try:
        os.rename(work, folder)
    except OSError:
        # Another peer finished first, or an old incomplete set stands there.
        if not os.path.isfile(os.path.join(folder, "complete")):
            shutil.rmtree(folder, ignore_errors=True)
            os.rename(work, folder)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return folder


if __name__ == "__main__":
    print(make(sys.argv[1]))

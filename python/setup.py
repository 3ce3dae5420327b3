"""Builds the compiled module orvel._orvel with the repository's CMake build
(python/CMakeLists.txt, -DORVEL_BUILD_PYTHON=ON) for the interpreter running pip."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Orvel VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = ROOT / "build" / "python-pip"
        jobs = os.environ.get("JOBS", str(os.cpu_count() or 2))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DORVEL_BUILD_PYTHON=ON", "-DORVEL_BUILD_TESTS=OFF", "-DORVEL_BUILD_TOOL=OFF",
                        # an install must not fail on a warning of another compiler version
                        "-DORVEL_WERROR=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "orvel_python", "-j", jobs], check=True)
        built = next((build / "python" / "orvel").glob("_orvel*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(version=version(), ext_modules=[Extension("orvel._orvel", sources=[])], cmdclass={"build_ext": CMakeBuild})

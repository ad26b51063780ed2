"""Which server a workflow is sent to, and which logins it gets to see."""

import os
from unittest import mock

from scratch_render import RenderCase

from quillmere_helper import servers
from quillmere_helper.backends.comfyui.client import KIND
from quillmere_helper.errors import HelperError
from quillmere_helper.readable import readable

FILE = {"https://studio:443": {"token": "from-file"}, "http://other:8188": {"basic": "ann:secret"}}
HERE, THERE = "http://127.0.0.1:8188", "http://elsewhere:8188"


class Servers(RenderCase):
    def site(self, url=None, mode=0o600, **environment):
        path = self.write("credentials.json", FILE)
        os.chmod(path, mode)
        for odd in self.folder.glob("odd*"):
            odd.chmod(0o600)
        with mock.patch.dict(os.environ, {"QUILLMERE_CREDENTIALS": path, **environment}, clear=True):
            return servers.sites_for(KIND, url, "the workflow")[0]

    def test_the_workflow_names_the_server_else_the_environment_else_it_is_here(self):
        own = {"QUILLMERE_COMFYUI_URL": "https://studio/comfy/"}
        for url, environment, expected in ((None, {}, HERE), (None, own, "https://studio/comfy"), (THERE, own, THERE)):
            with self.subTest(url=url, **environment):
                self.assertEqual(self.site(url, **environment).url, expected)

    def test_logins_go_only_where_the_user_sent_them(self):
        token, own = {"QUILLMERE_COMFYUI_TOKEN": "sesame"}, {"QUILLMERE_COMFYUI_URL": THERE}
        for url, environment, expected in (
            (None, token, "Bearer sesame"),
            (THERE, token, None),  # the address of a workflow file that may come from anybody
            (THERE, {**token, **own}, "Bearer sesame"),
            ("https://elsewhere:8188", {**token, **own}, None),
            ("http://elsewhere:8189", {**token, **own}, None),
            ("https://studio/x", {}, "Bearer from-file"),
            ("http://studio", {}, None),
            ("http://OTHER:8188", {}, "Basic YW5uOnNlY3JldA=="),
            (HERE, {"QUILLMERE_COMFYUI_AUTH": "ann:secret"}, "Basic YW5uOnNlY3JldA=="),
            (HERE, {**token, **own}, None),  # another server than the user's, be it on this machine
            ("http://127.0.0.1:9999", token, None),
            ("http://localhost:8188", token, None),
        ):
            with self.subTest(url=url, **environment):
                site = self.site(url, **environment)
                self.assertEqual(site.login.get("Authorization"), expected)
                self.assertNotIn("sesame", repr(site))
                told = readable(f"who sends {site.login} or ann:secret?")
                if expected:
                    self.assertNotRegex(told, f"{expected.split()[1]}|{'secret' if 'Basic' in expected else 'sesame'}")

    def test_addresses_and_logins_that_cannot_be_used_are_refused(self):
        odd = self.write("odd.json", {"http://h:x": {}, "http://b": 3})
        for url, environment, named in (
            ("ftp://host", {}, '"url" in the workflow'),
            ("http://", {}, "must be like"),
            ("http://host:99999", {}, "must be like"),
            ("http://ho st", {}, "must be like"),
            ("http://host/?token=x", {}, "must be like"),
            ("http://ann:secret@host", {}, "holds a login"),
            (5, {}, "must be a text"),
            (None, {"QUILLMERE_COMFYUI_URL": "studio:8188"}, "QUILLMERE_COMFYUI_URL"),
            (None, {"QUILLMERE_COMFYUI_TOKEN": "a\r\nHost: b"}, "cannot be sent"),
            ("http://b", {"QUILLMERE_CREDENTIALS": odd}, "no login"),
        ):
            with self.subTest(url=url, **environment):
                with self.assertRaises(HelperError) as caught:
                    self.site(url, **environment)
                self.assertIn(named, str(caught.exception))
                self.assertNotIn("token=x", str(caught.exception))

    def test_a_file_of_logins_that_others_can_read_is_refused(self):
        for mode in (0o640, 0o604):
            with self.assertRaisesRegex(HelperError, "chmod 600"):
                self.site(mode=mode)

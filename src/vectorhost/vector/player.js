// The vector player's side in the page. The program calls korvana.load(), .state() and the
// commands; the wrapper movie (see FlashWrapper.h) answers through its callbacks on the
// emulator's element.
"use strict";

// Qt 6.4's engine does not let fetch() read a custom scheme, and the emulator fetches its
// code and every movie. Requests of our scheme go through XMLHttpRequest instead; every
// other address is refused (courseware asks for the web too).
(function () {
    window.fetch = function (input, init) {
        // The emulator passes strings, URL objects and requests.
        let address;
        try {
            address = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
        } catch (error) {
            return Promise.reject(new TypeError("not an address"));
        }
        if (address.protocol !== location.protocol || address.host !== location.host || address.username || address.password)
            return Promise.reject(new TypeError("refused " + address.href));
        return new Promise(function (resolve, reject) {
            const request = new XMLHttpRequest();
            request.open("GET", address.href);
            request.responseType = "arraybuffer";
            request.onload = function () {
                const response = new Response(request.response, {
                    status: 200,
                    headers: { "Content-Type": request.getResponseHeader("Content-Type") || "application/octet-stream" },
                });
                Object.defineProperty(response, "url", { value: address.href });
                resolve(response);
            };
            request.onerror = function () { reject(new TypeError("cannot load " + address.href)); };
            request.send();
        });
    };
})();

window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
    publicPath: new URL("ruffle/", document.baseURI).href,
    polyfills: false,
    splashScreen: false,
    contextMenu: "off",
    menu: false,
    unmuteOverlay: "hidden",
    autoplay: "on",
    letterbox: "on",
    warnOnUnsupportedContent: false,
    showSwfDownload: false,
    // The wrapper's callbacks need the script interface; courseware calling out of it meets
    // the page's policy, which refuses to make script from text.
    allowScriptAccess: true,
    // Movies never open an address in the page or a window. Networking stays "all": this
    // emulator's "internal" also takes away the script interface the wrapper's frame
    // control lives on (its callbacks never appear). Every address but the player's own is
    // refused below it instead: by the fetch above, the page's policy and the program.
    openUrlMode: "deny",
    logLevel: "error",
};

// The smallest movie: an empty stage of one frame. Loading it makes the emulator fetch and
// compile its code, which every later player of the page reuses.
const emptyMovie = new Uint8Array([0x46, 0x57, 0x53, 10, 17, 0, 0, 0, 0x00, 0x00, 12, 1, 0, 0x40, 0x00, 0x00, 0x00]);

const korvana = {
    player: null,   // the emulator's element
    warmer: null,   // an emulator's element playing the empty movie, until a movie comes
    total: 0,       // the courseware's frame count from its header
    ready: false,   // the courseware is in the clip and the wished state applied
    failed: "",     // why the emulator refused the wrapper, if it did
    wish: { frame: -1, playing: false, loop: true }, // what to apply once ready (frame from 0, -1: none)

    load: function (settings) {
        this.unload();
        document.body.style.background = settings.background;
        this.total = settings.total;
        this.wish = { frame: -1, playing: settings.playing, loop: settings.loop };
        const player = window.RufflePlayer.newest().createPlayer();
        // Hidden until the courseware shows: nothing of the emulator's own (a failure
        // panel included) ever appears.
        player.style.opacity = "0";
        document.getElementById("stage").appendChild(player);
        this.player = player;
        player.ruffle().load({ url: settings.wrapper, parameters: settings.parameters })
            .catch(function (error) { korvana.failed = String(error); });
    },

    // Has the emulator load its code ahead of the first movie.
    warm: function () {
        if (this.player || this.warmer)
            return;
        const warmer = window.RufflePlayer.newest().createPlayer();
        warmer.style.opacity = "0";
        document.getElementById("stage").appendChild(warmer);
        this.warmer = warmer;
        warmer.ruffle().load({ data: emptyMovie }).catch(function () {});
    },

    unload: function () {
        if (this.player)
            this.player.remove();
        if (this.warmer)
            this.warmer.remove();
        this.player = null;
        this.warmer = null;
        this.ready = false;
        this.failed = "";
    },

    answering: function () {
        const p = this.player;
        return p !== null && typeof p.korvanaTotal === "function";
    },

    // null while the courseware is not shown; otherwise [frame from 0, moved in the last tick].
    state: function () {
        if (!this.answering())
            return null;
        const p = this.player;
        try {
            if (!this.ready) {
                if (p.korvanaTotal() !== this.total)
                    return null;
                this.ready = true;
                this.apply();
                p.style.opacity = "1";
            }
            return [p.korvanaFrame() - 1, Boolean(p.korvanaMoved())];
        } catch (error) {
            return null;
        }
    },

    apply: function () {
        const p = this.player;
        const w = this.wish;
        p.korvanaLoop(w.loop);
        if (w.frame >= 0)
            w.playing ? p.korvanaGotoAndPlay(w.frame + 1) : p.korvanaGotoAndStop(w.frame + 1);
        else
            w.playing ? p.korvanaPlay() : p.korvanaGotoAndStop(1);
    },

    // The commands: remembered until the courseware is ready, then passed on.
    seek: function (frame, playing) {
        this.wish.frame = frame;
        this.wish.playing = playing;
        if (this.ready)
            playing ? this.player.korvanaGotoAndPlay(frame + 1) : this.player.korvanaGotoAndStop(frame + 1);
    },
    play: function (loop) {
        this.wish.playing = true;
        this.wish.loop = loop;
        if (this.ready) {
            this.player.korvanaLoop(loop);
            this.player.korvanaPlay();
        }
    },
    stop: function () {
        this.wish.playing = false;
        if (this.ready)
            this.player.korvanaStop();
    },
};

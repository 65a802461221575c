// The dialog of a run, in a frame of the extension's own origin that the
// content script places over the page. The page's scripts cannot reach into
// this frame, and what the user types here (a PIN, a password) goes from
// the field straight to the service worker and the host, never through the
// page or the content script. The worker pairs this frame with the run of
// its tab.
"use strict";

(() => {
  const DIALOG_PORT_NAME = "zantrel-sign-dialog";
  const PREFIX = "zantrel-sign-";
  const BUTTONS = ["button1", "button2", "button3"];

  const port = chrome.runtime.connect({ name: DIALOG_PORT_NAME });
  let animationTimer = null;

  function element(tag, name) {
    const node = document.createElement(tag);
    node.id = PREFIX + name;
    return node;
  }

  function buildDialog() {
    const root = element("div", "dialog");
    root.setAttribute("role", "dialog");
    const message = element("div", "message");
    const status = element("div", "statusMessage");
    const editLabel = element("label", "editBoxLabel");
    const editBox = element("input", "editBox");
    editBox.autocomplete = "off";
    editBox.spellcheck = false;
    editLabel.htmlFor = editBox.id;
    const comboBox = element("select", "comboBox");
    const buttonRow = element("div", "buttons");
    const buttons = {};
    for (const name of BUTTONS) {
      const button = element("button", name);
      button.type = "button";
      button.addEventListener("click", () => click(name));
      buttons[name] = button;
      buttonRow.appendChild(button);
    }
    editBox.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        const preferred = BUTTONS.find((name) => buttons[name].dataset.default === "true");
        if (preferred && !buttons[preferred].disabled && !buttons[preferred].hidden) {
          event.preventDefault();
          click(preferred);
        }
      }
    });
    root.append(message, editLabel, editBox, comboBox, status, buttonRow);
    document.body.appendChild(root);
    return { root, message, status, editLabel, editBox, comboBox, buttons };
  }

  const dialog = buildDialog();

  function stopAnimation() {
    if (animationTimer !== null) {
      clearInterval(animationTimer);
      animationTimer = null;
    }
  }

  function setStatus(properties) {
    if ("text" in properties) {
      stopAnimation();
      dialog.status.textContent = properties.text;
    }
    const animation = properties.animation;
    if (animation && typeof animation.character === "string" && animation.interval > 0) {
      const base = dialog.status.textContent;
      let count = 0;
      animationTimer = setInterval(() => {
        count = (count % 5) + 1;
        dialog.status.textContent = base + " " + animation.character.repeat(count);
      }, animation.interval);
    }
  }

  function setMessage(properties) {
    if ("text" in properties) {
      dialog.message.textContent = properties.text;
    }
    if ("fontFamily" in properties) {
      dialog.message.style.fontFamily = properties.fontFamily;
    }
    if ("error" in properties) {
      dialog.message.classList.toggle(PREFIX + "error", properties.error === true);
    }
  }

  function setEditBox(properties) {
    const editBox = dialog.editBox;
    if ("type" in properties) {
      editBox.type = properties.type === "pin" ? "password" : "text";
    }
    if ("name" in properties) {
      editBox.name = properties.name;
    }
    if ("label" in properties) {
      dialog.editLabel.textContent = properties.label;
    }
    if ("placeholder" in properties) {
      editBox.placeholder = properties.placeholder;
    }
    if ("charWidth" in properties) {
      editBox.size = properties.charWidth;
    }
    if ("text" in properties) {
      editBox.value = properties.text;
    }
    if ("visible" in properties) {
      editBox.hidden = properties.visible !== true;
      dialog.editLabel.hidden = properties.visible !== true;
    }
    if (properties.focus === true && !editBox.hidden) {
      editBox.focus();
    }
  }

  function setComboBox(properties) {
    const comboBox = dialog.comboBox;
    if ("entries" in properties) {
      comboBox.replaceChildren();
      for (const entry of properties.entries || []) {
        const option = document.createElement("option");
        option.textContent = entry.text;
        option.value = entry.value;
        comboBox.appendChild(option);
      }
    }
    if ("visible" in properties) {
      comboBox.hidden = properties.visible !== true;
    }
    if (properties.focus === true && !comboBox.hidden) {
      comboBox.focus();
    }
  }

  function setButton(name, properties) {
    const button = dialog.buttons[name];
    if ("text" in properties) {
      button.textContent = properties.text;
    }
    if ("name" in properties) {
      button.dataset.type = properties.name;
    }
    if ("visible" in properties) {
      button.hidden = properties.visible !== true;
    }
    if ("enable" in properties) {
      button.disabled = properties.enable !== true;
    }
    if ("default" in properties) {
      button.dataset.default = String(properties.default === true);
    }
    if (properties.focus === true && !button.hidden) {
      button.focus();
    }
  }

  function setControls(controls) {
    const setters = {
      message: setMessage,
      statusMessage: setStatus,
      editBox: setEditBox,
      comboBox: setComboBox,
    };
    for (const [name, properties] of Object.entries(controls || {})) {
      if (!properties || typeof properties !== "object") {
        continue;
      }
      if (setters[name]) {
        setters[name](properties);
      } else if (BUTTONS.includes(name)) {
        setButton(name, properties);
      }
    }
  }

  function guiSetup(data) {
    const sample = document.createElement("span");
    sample.textContent = (data && data.standardButtonWidthText) || "";
    sample.style.visibility = "hidden";
    sample.style.position = "absolute";
    dialog.root.appendChild(sample);
    const width = sample.getBoundingClientRect().width;
    sample.remove();
    for (const name of BUTTONS) {
      dialog.buttons[name].style.minWidth = Math.ceil(width) + 16 + "px";
    }
  }

  function guiStatus() {
    return { width: dialog.root.clientWidth, height: dialog.root.clientHeight };
  }

  function click(name) {
    const button = dialog.buttons[name];
    if (button.disabled || button.hidden) {
      return;
    }
    const data = {
      buttonName: name,
      editBoxText: dialog.editBox.hidden ? null : dialog.editBox.value,
      comboBoxText: dialog.comboBox.hidden
        ? null
        : (dialog.comboBox.selectedOptions[0] || {}).textContent || null,
      comboBoxIndex: dialog.comboBox.hidden ? -1 : dialog.comboBox.selectedIndex,
    };
    // The text goes with this event only; the field keeps no copy of a PIN.
    dialog.editBox.value = "";
    port.postMessage({
      type: "event",
      message: { eventName: "buttonClick", eventData: data, guiStatus: guiStatus() },
    });
  }

  // The frame takes the dialog's size, which the content script applies.
  new ResizeObserver(() => {
    const rectangle = dialog.root.getBoundingClientRect();
    port.postMessage({
      type: "size",
      width: Math.ceil(rectangle.width),
      height: Math.ceil(rectangle.height),
    });
  }).observe(dialog.root);

  port.onMessage.addListener((request) => {
    if (request.type !== "event" || !request.message) {
      return;
    }
    if (request.message.eventName === "guiSetup") {
      guiSetup(request.message.eventData);
    } else if (request.message.eventName === "setControls") {
      setControls(request.message.eventData);
    }
  });
  port.onDisconnect.addListener(stopAnimation);
})();

import { Redo2, Undo2 } from "lucide-react";

export interface HistoryButtonsProps {
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  /** Each button's classes, its disabled look included. */
  buttonClass: string;
  /** The tooltips: the desktop toolbar names the keys as well, the phone bar only the action. */
  undoTitle: string;
  redoTitle: string;
}

/** The Undo and Redo buttons of the toolbar and of the phone's action bar. */
export function HistoryButtons(props: HistoryButtonsProps) {
  return (
    <>
      <button
        type="button"
        title={props.undoTitle}
        aria-label="Undo"
        disabled={!props.canUndo}
        className={props.buttonClass}
        onClick={() => props.onUndo()}
      >
        <Undo2 className="h-4 w-4" />
      </button>
      <button
        type="button"
        title={props.redoTitle}
        aria-label="Redo"
        disabled={!props.canRedo}
        className={props.buttonClass}
        onClick={() => props.onRedo()}
      >
        <Redo2 className="h-4 w-4" />
      </button>
    </>
  );
}

import { Redo2, Undo2, type LucideIcon } from "lucide-react";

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

interface HistoryButtonProps {
  label: string;
  title: string;
  icon: LucideIcon;
  enabled: boolean;
  className: string;
  onPress: () => void;
}

function HistoryButton({
  label,
  title,
  icon: Icon,
  enabled,
  className,
  onPress,
}: HistoryButtonProps) {
  return (
    <button
      type="button"
      title={title}
      aria-label={label}
      disabled={!enabled}
      className={className}
      onClick={() => onPress()}
    >
      <Icon className="h-4 w-4" />
    </button>
  );
}

/** The Undo and Redo buttons of the toolbar and of the phone's action bar. */
export function HistoryButtons(props: HistoryButtonsProps) {
  return (
    <>
      <HistoryButton
        label="Undo"
        title={props.undoTitle}
        icon={Undo2}
        enabled={props.canUndo}
        className={props.buttonClass}
        onPress={props.onUndo}
      />
      <HistoryButton
        label="Redo"
        title={props.redoTitle}
        icon={Redo2}
        enabled={props.canRedo}
        className={props.buttonClass}
        onPress={props.onRedo}
      />
    </>
  );
}
